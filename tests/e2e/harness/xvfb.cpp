#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace qm47::e2e {
namespace {

constexpr int kDisplayFdInChild = 3;

// Xvfb writes its display number there once it accepts connections.
std::string readDisplayNumber(int fd, Process& server) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("Xvfb did not report a display within 20 s: " + server.errorOutput());
    pollfd pipe{fd, POLLIN, 0};
    const int ready = ::poll(&pipe, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("Xvfb ended before it was ready: " + server.errorOutput());
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

Xvfb::Xvfb(ScreenSize screen) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  const device::UniqueFd readEnd(ends[0]);
  device::UniqueFd writeEnd(ends[1]);

  ProcessOptions options;
  options.passedDescriptors = {{writeEnd.get(), kDisplayFdInChild}};
  options.captureErrorOutput = true;  // its start-up chatter, shown only if it fails
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kDisplayFdInChild), "-screen", "0",
                               std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24",
                               "-nolisten", "tcp"},
      options);
  writeEnd.reset();  // so a server that dies shows as end of file
  display_ = ":" + readDisplayNumber(readEnd.get(), *server_);
}

}  // namespace qm47::e2e
