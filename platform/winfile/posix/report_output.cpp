// Standard error, written without waiting:
// - /dev/null on each of descriptors 0, 1 and 2 that is closed at start
// - WriteReportLine: a line written now or dropped, and the dropped counted
//
// O_NONBLOCK belongs to the open file, which the shell and the programs
// beside us share, so it is never set on descriptor 2 itself. A pipe or a
// terminal is opened a second time through /proc, as a file of our own
// that may be non-blocking; a socket (the journal's) takes MSG_DONTWAIT;
// files and /dev/null do not keep a writer waiting.

#include "report_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "retry_on_interrupt.h"
#include "unique_fd.h"
#include "visible_text.h"

namespace qm47::winfile::posix {

namespace {

// A program started with 0, 1 or 2 closed would hand that number to the
// next thing it opens, the X connection or the port, and whatever is then
// written to "stderr" would go there. Before main, and before the
// initializers of the program's other files.
__attribute__((constructor(101))) void OpenNullOnClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    // The lowest free number: this one, unless /dev/null is missing.
    if (null >= 0 && null != descriptor) ::close(null);
  }
}

std::size_t droppedLines = 0;
// The last line was cut short: the next text starts on a line of its own.
bool lineCut = false;

// How many bytes of `text` standard error took at once; -1 with errno.
ssize_t WriteNow(const std::string& text) {
  struct stat error{};
  if (::fstat(STDERR_FILENO, &error) != 0) return -1;
  if (S_ISSOCK(error.st_mode)) {
    return ::send(STDERR_FILENO, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  if (!S_ISFIFO(error.st_mode) && !(S_ISCHR(error.st_mode) && ::isatty(STDERR_FILENO) == 1)) {
    return ::write(STDERR_FILENO, text.data(), text.size());
  }
  qm47::posix::UniqueFd own(::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (own) {
    const ssize_t written = ::write(own.Get(), text.data(), text.size());
    // Closed here, so that the caller still reads the write's errno.
    const int writeError = errno;
    own.Reset();
    errno = writeError;
    return written;
  }
  // Not ours to open again (another user's pipe): written only when it has
  // room, which another writer may still take first.
  pollfd output{.fd = STDERR_FILENO, .events = POLLOUT, .revents = 0};
  if (::poll(&output, 1, 0) != 1 || (output.revents & POLLOUT) == 0 || (output.revents & POLLERR) != 0) {
    errno = EAGAIN;
    return -1;
  }
  return ::write(STDERR_FILENO, text.data(), text.size());
}

std::string DroppedNote() {
  const std::string lines = droppedLines == 1 ? "1 line" : std::to_string(droppedLines) + " lines";
  return Visible(program_invocation_short_name) + ": " + lines +
         " of this program's reports could not be written here and were dropped\n";
}

}  // namespace

void WriteReportLine(std::string_view line) {
  std::string text = lineCut ? "\n" : "";
  if (droppedLines > 0) text += DroppedNote();
  const std::size_t before = text.size();
  text += line;
  // One write, so that no other thread's output cuts into the line.
  const ssize_t written = qm47::posix::RetryOnInterrupt([&] { return WriteNow(text); });
  if (written == static_cast<ssize_t>(text.size())) {
    droppedLines = 0;
    lineCut = false;
    return;
  }
  // A part taken (a terminal with a little room) is a line cut short; the
  // note, if it went out whole, has told of the lines before.
  if (written > 0) {
    lineCut = text[static_cast<std::size_t>(written) - 1] != '\n';
    if (static_cast<std::size_t>(written) >= before) droppedLines = 0;
  }
  ++droppedLines;
}

}  // namespace qm47::winfile::posix
