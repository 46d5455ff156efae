// qm47-stalled-stderr pipe|terminal PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with a standard error that takes nothing: a pipe of one page
// (F_SETPIPE_SZ 4096), full and never read, or a terminal stopped by XOFF
// (Ctrl-S) that never gets its XON. Their other ends stay open in PROGRAM,
// on descriptor 3 and up, unread, so that neither ever drains or breaks.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace {

int Fail(const char* what) {
  std::perror(what);
  return 2;
}

// The write end of a full pipe, blocking as a shell's redirection is.
int FullPipe() {
  int ends[2];
  if (::pipe(ends) != 0 || ::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) return -1;
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const char block[512] = {};
  while (::write(ends[1], block, sizeof block) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  return ends[1];
}

int StoppedTerminal() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  termios line{};
  if (slave < 0 || ::tcgetattr(slave, &line) != 0 || (line.c_iflag & IXON) == 0) return -1;
  const char xoff = 0x13;
  if (::write(master, &xoff, 1) != 1) return -1;
  // The line discipline takes the XOFF in its own time; stopped, the
  // terminal is no longer writable.
  for (int tries = 0; tries < 1000; ++tries) {
    pollfd output{.fd = slave, .events = POLLOUT, .revents = 0};
    if (::poll(&output, 1, 0) == 0) return slave;
    ::usleep(5'000);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qm47-stalled-stderr pipe|terminal PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const std::string_view kind = argv[1];
  const int stalled = kind == "pipe" ? FullPipe() : kind == "terminal" ? StoppedTerminal() : -1;
  if (stalled < 0) return Fail("stalled standard error");
  if (::dup2(stalled, STDERR_FILENO) < 0) return Fail("dup2");
  ::execvp(argv[2], argv + 2);
  return 127;  // no stderr left to say it on
}
