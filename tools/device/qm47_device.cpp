// qm47-device: a stand-in for the device on the other end of COM1. It makes
// a pty, tells where its line is, and prints each byte that arrives; keys on
// its own terminal stall and release the line.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "byte_line.h"
#include "keyboard.h"
#include "pty.h"
#include "retry_on_interrupt.h"

namespace {

using qm47::device::Pty;

volatile sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

// Ctrl-C and kill are only seen inside ppoll, so the loop never misses one
// between checking the flag and going to sleep.
sigset_t CatchStopSignals() {
  struct sigaction action{};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGHUP);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  return previous;
}

// The slave path, for a script that starts the device in the background;
// written whole (rename) so the script never reads half of it, removed on exit.
class PathFile {
 public:
  PathFile(std::filesystem::path path, const std::string& slavePath) : path_(std::move(path)) {
    if (path_.empty()) return;
    const std::filesystem::path partial = path_.string() + ".partial";
    std::ofstream(partial) << slavePath << '\n';
    std::filesystem::rename(partial, path_);
  }
  PathFile(const PathFile&) = delete;
  PathFile& operator=(const PathFile&) = delete;
  ~PathFile() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

// Flushed at once: each byte is shown as it arrives, also through a pipe.
void Say(const std::string& line) { std::cout << line << '\n' << std::flush; }

void SayNow(const std::string& what) { Say(qm47::device::ClockTime(std::chrono::system_clock::now()) + "  " + what); }

int Usage() {
  std::cerr << "usage: qm47-device [--path-file FILE]\n"
               "  Makes a pty for the program's serial port and prints each byte that arrives.\n"
               "  --path-file FILE  also write the pty's slave path to FILE (removed on exit)\n";
  return 2;
}

// Reads keys until the user quits; false when the device should stop.
bool HandleKey(Pty& pty) {
  char key = 0;
  const ssize_t got = qm47::posix::RetryOnInterrupt([&] { return ::read(STDIN_FILENO, &key, 1); });
  if (got < 0) return errno == EAGAIN;
  if (got == 0 || key == 0x04 || key == 'q') return false;  // EOF, Ctrl-D
  if (key == 's') {
    pty.Stall();
    SayNow("line stalled (XOFF sent): the program's next send cannot go out; press r to release");
  } else if (key == 'r') {
    pty.Release();
    SayNow("line released (XON sent)");
  }
  return true;
}

int Run(const std::filesystem::path& pathFile) {
  Pty pty;
  const sigset_t waitMask = CatchStopSignals();
  const PathFile published(pathFile, pty.SlavePath());
  const qm47::device::KeyboardMode keyboard;

  Say("qm47-device: listening on " + pty.SlavePath());
  Say("Press s to stall the line, r to release it, q or Ctrl-C to quit.");

  bool keysOpen = true;
  while (!stopRequested) {
    pollfd watched[] = {{pty.MasterFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = keysOpen ? 2 : 1;
    if (ppoll(watched, count, nullptr, &waitMask) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "ppoll");
    }
    if (watched[0].revents & POLLIN) {
      while (const auto byte = pty.ReadByte(std::chrono::milliseconds(0)))
        Say(qm47::device::ByteLine(std::chrono::system_clock::now(), *byte));
    }
    if (keysOpen && (watched[1].revents & (POLLIN | POLLHUP))) {
      if (!HandleKey(pty)) break;
    }
  }
  Say("qm47-device: stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path pathFile;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--path-file" && i + 1 < argc) {
      pathFile = argv[++i];
    } else {
      return Usage();
    }
  }
  try {
    return Run(pathFile);
  } catch (const std::exception& error) {
    std::cerr << "qm47-device: " << error.what() << '\n';
    return 1;
  }
}
