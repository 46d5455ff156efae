#include "qemu_guest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"

namespace qm47::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void Throw(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool ExitedWithin(pid_t pid, std::chrono::milliseconds timeLimit) {
  const auto deadline = Clock::now() + timeLimit;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace

QemuGuest::QemuGuest(const Image& image) {
  // A device that asserts its lines, as a plain three-wire cable reads; the
  // console's matter too, since QEMU asks both.
  SetModemLines(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
  winsize consoleLines{.ws_row = 0, .ws_col = 0, .ws_xpixel = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR, .ws_ypixel = 0};
  if (::ioctl(console_.MasterFd(), TIOCSWINSZ, &consoleLines) != 0) Throw("TIOCSWINSZ");

  const std::vector<std::string> arguments = {
      "qemu-system-x86_64", "-accel", "tcg", "-machine", "pc", "-m", "256", "-nodefaults", "-no-user-config",
      "-display", "none", "-no-reboot", "-kernel", image.kernel.string(), "-initrd", image.initramfs.string(),
      // The console on the second port leaves the first to the line alone.
      "-append", "console=ttyS1 loglevel=3 panic=-1", "-chardev", "serial,id=line,path=" + line_.SlavePath(),
      "-chardev", "serial,id=console,path=" + console_.SlavePath(), "-serial", "chardev:line", "-serial",
      "chardev:console"};
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string preload = image.modemLinesLibrary.string();

  qemu_ = ::fork();
  if (qemu_ < 0) Throw("fork");
  if (qemu_ == 0) {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::execvp(argv[0], argv.data());
    std::perror("qemu-system-x86_64");
    ::_exit(127);
  }

  const auto deadline = Clock::now() + 60s;
  for (std::string line; !ready_ && ReadConsoleLine(line, deadline);) ready_ = line == "@ ready";
}

QemuGuest::~QemuGuest() {
  if (qemu_ <= 0) return;
  if (ready_) Send("poweroff");
  if (!ExitedWithin(qemu_, 10s)) {
    ::kill(qemu_, SIGKILL);
    ::waitpid(qemu_, nullptr, 0);
  }
}

void QemuGuest::Send(const std::string& command) {
  const std::string text = command + "\n";
  if (::write(console_.MasterFd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    Throw("write to console");
  }
}

std::vector<std::string> QemuGuest::AwaitReply(std::chrono::milliseconds timeLimit) {
  const auto deadline = Clock::now() + timeLimit;
  for (std::string line; ReadConsoleLine(line, deadline);) {
    if (line.rfind("@ ", 0) == 0) return Words(line.substr(2));
  }
  lostTouch_ = true;
  return {};
}

std::vector<std::string> QemuGuest::Call(const std::string& command, std::chrono::milliseconds timeLimit) {
  Send(command);
  return AwaitReply(timeLimit);
}

// Kernel messages share the console; they land in the transcript only.
bool QemuGuest::ReadConsoleLine(std::string& line, Clock::time_point deadline) {
  while (true) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      transcript_ += line + '\n';
      return true;
    }
    pollfd console{.fd = console_.MasterFd(), .events = POLLIN, .revents = 0};
    if (posix::PollWithDeadline(console, deadline) <= 0) return false;
    char buffer[4096];
    const ssize_t length = posix::RetryOnInterrupt([&] { return ::read(console_.MasterFd(), buffer, sizeof buffer); });
    if (length > 0) pending_.append(buffer, static_cast<std::size_t>(length));
    if (length < 0 && errno != EAGAIN) return false;
  }
}

void QemuGuest::SendOnLine(unsigned char byte) const { line_.Send(byte); }

// No bound but the quiet: a line the guest keeps busy is read to its end.
std::string QemuGuest::ReceiveOnLine(std::chrono::milliseconds quietFor) const {
  return line_.ReceiveAll(quietFor, std::chrono::hours(1));
}

void QemuGuest::SetModemLines(int lines) const {
  winsize size{.ws_row = 0, .ws_col = 0, .ws_xpixel = static_cast<unsigned short>(lines), .ws_ypixel = 0};
  if (::ioctl(line_.MasterFd(), TIOCSWINSZ, &size) != 0) Throw("TIOCSWINSZ");
}

}  // namespace qm47::test
