#include "server_start.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"

namespace qm47::desktop {
namespace {

std::string ReadLine(int fd, Process& server, const std::string& name, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    pollfd pipe{fd, POLLIN, 0};
    if (posix::PollWithDeadline(pipe, deadline) <= 0) {
      throw std::runtime_error(name + " was not ready within " + std::to_string(timeout.count()) +
                               " ms: " + server.ErrorOutput());
    }
    char buffer[256];
    const ssize_t got = posix::RetryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
    if (got <= 0) throw std::runtime_error(name + " ended before it was ready: " + server.ErrorOutput());
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

StartedServer StartServer(const std::vector<std::string>& command, ProcessOptions options,
                          std::chrono::milliseconds timeout) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  const qm47::posix::UniqueFd readEnd(ends[0]);
  qm47::posix::UniqueFd writeEnd(ends[1]);

  options.passedDescriptors.emplace_back(writeEnd.Get(), kReadyLineFd);
  options.captureErrorOutput = true;
  auto server = std::make_unique<Process>(command, options);
  writeEnd.Reset();  // so a server that dies shows as end of file
  std::string line = ReadLine(readEnd.Get(), *server, command.front(), timeout);
  return {std::move(server), std::move(line)};
}

}  // namespace qm47::desktop
