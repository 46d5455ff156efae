// The file calls' lines on a standard error that does not drain: a pipe
// nobody reads, a terminal stopped by Ctrl-S, a socket whose reader has
// stopped. A line is dropped instead of waited for, and the first line
// that goes out afterwards is preceded by a count of what was dropped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "poll_until.h"
#include "report_output.h"
#include "row_name.h"
#include "unique_fd.h"
#include "visible_text.h"

namespace qm47::test {

using qm47::posix::UniqueFd;
using qm47::winfile::posix::Visible;
using qm47::winfile::posix::WriteReportLine;

namespace {

// Standard error that takes nothing until Resume: the program's end in
// errorEnd, the reader's in readEnd.
struct StalledOutput {
  UniqueFd errorEnd;
  UniqueFd readEnd;
  std::function<void(int readEnd)> resume;
};

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes until the end takes no more, without blocking on the way.
void Fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(512, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::fcntl(fd, F_SETFL, flags);
}

std::string ReadAvailable(int fd) {
  SetNonBlocking(fd);
  std::string text;
  char buffer[4096];
  ssize_t length = 0;
  while ((length = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(length));
  return text;
}

StalledOutput FullPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  StalledOutput output{.errorEnd = UniqueFd(ends[1]), .readEnd = UniqueFd(ends[0]), .resume = ReadAvailable};
  if (::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) throw std::runtime_error("F_SETPIPE_SZ");
  Fill(ends[1]);
  return output;
}

// A terminal with output flow control, as a fresh one has, stopped by XOFF
// (Ctrl-S) from its other side; XON lets it go on.
StalledOutput StoppedTerminal() {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) throw std::runtime_error("pty");
  UniqueFd slave(::open(::ptsname(master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios line{};
  if (!slave || ::tcgetattr(slave.Get(), &line) != 0) throw std::runtime_error("pty slave");
  ::cfmakeraw(&line);
  line.c_iflag |= IXON;
  ::tcsetattr(slave.Get(), TCSANOW, &line);
  const char xoff = 0x13;
  if (::write(master.Get(), &xoff, 1) != 1) throw std::runtime_error("XOFF");
  // The line discipline takes the XOFF in its own time; stopped, the
  // terminal is no longer writable.
  const bool stopped = posix::PollUntil(std::chrono::seconds(5), std::chrono::milliseconds(5), [&] {
    pollfd output{.fd = slave.Get(), .events = POLLOUT, .revents = 0};
    return ::poll(&output, 1, 0) == 0;
  });
  if (!stopped) throw std::runtime_error("the terminal did not stop on XOFF");
  const int slaveFd = slave.Get();
  return {.errorEnd = std::move(slave), .readEnd = std::move(master), .resume = [slaveFd](int masterFd) {
            const char xon = 0x11;
            static_cast<void>(::write(masterFd, &xon, 1));
            posix::PollUntil(std::chrono::seconds(5), std::chrono::milliseconds(5), [&] {
              pollfd output{.fd = slaveFd, .events = POLLOUT, .revents = 0};
              return ::poll(&output, 1, 0) == 1;
            });
          }};
}

// As the journal's stream socket, when the journal does not read.
StalledOutput FullSocket() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
  StalledOutput output{.errorEnd = UniqueFd(ends[0]), .readEnd = UniqueFd(ends[1]), .resume = ReadAvailable};
  Fill(ends[0]);
  return output;
}

struct StalledCase {
  const char* name;
  StalledOutput (*make)();
};

class ReportOnStalledError : public testing::TestWithParam<StalledCase> {};

// In a child, whose standard error and whose dropped count are its own.
// Stalled, two lines are dropped at once (the child's alarm ends it if a
// write waits); once it drains, a note counts them before the next line.
TEST_P(ReportOnStalledError, DropsLinesWithoutWaitingAndCountsThemLater) {
  StalledOutput output = GetParam().make();
  const std::string result = RunInChild([&]() -> std::string {
    ::alarm(5);
    if (::dup2(output.errorEnd.Get(), STDERR_FILENO) < 0) return "dup2";
    WriteReportLine("first\n");
    WriteReportLine("second\n");
    output.resume(output.readEnd.Get());
    ReadAvailable(output.readEnd.Get());  // what filled it
    WriteReportLine("third\n");
    ::usleep(50'000);
    return ReadAvailable(output.readEnd.Get());
  });
  EXPECT_EQ(result, std::string(program_invocation_short_name) +
                        ": 2 lines of this program's reports could not be written here and were dropped\n"
                        "third\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReportOnStalledError,
                         testing::Values(StalledCase{"FullPipe", FullPipe},
                                         StalledCase{"TerminalStoppedByXoff", StoppedTerminal},
                                         StalledCase{"FullSocket", FullSocket}),
                         RowName());

// The note names the program as every line does: a name with a terminal's
// control bytes in it (a copy renamed by whoever could) stays one visible line.
TEST(ReportOnStalledError, NamesTheProgramInTheNoteAsVisibleText) {
  StalledOutput output = FullPipe();
  const std::string result = RunInChild([&]() -> std::string {
    ::alarm(5);
    if (::dup2(output.errorEnd.Get(), STDERR_FILENO) < 0) return "dup2";
    static char hostileName[] = "qm47\x1b[2J\nqm47";
    program_invocation_short_name = hostileName;
    WriteReportLine("first\n");
    output.resume(output.readEnd.Get());
    ReadAvailable(output.readEnd.Get());
    WriteReportLine("second\n");
    ::usleep(50'000);
    return ReadAvailable(output.readEnd.Get());
  });
  EXPECT_EQ(result, Visible("qm47\x1b[2J\nqm47") +
                        ": 1 line of this program's reports could not be written here and were dropped\n"
                        "second\n");
  EXPECT_EQ(result.find('\x1b'), std::string::npos) << result;
}

// A line that goes out as it comes, with nothing before it.
TEST(ReportOnFreeError, WritesTheLineAsItIs) {
  StalledOutput output = FullPipe();
  ReadAvailable(output.readEnd.Get());
  const std::string result = RunInChild([&]() -> std::string {
    ::alarm(5);
    if (::dup2(output.errorEnd.Get(), STDERR_FILENO) < 0) return "dup2";
    WriteReportLine("one\n");
    WriteReportLine("two\n");
    return ReadAvailable(output.readEnd.Get());
  });
  EXPECT_EQ(result, "one\ntwo\n");
}

}  // namespace
}  // namespace qm47::test
