// Exclusive mode found set by a privileged opener: the port is taken over
// only when no other process has the device open. Which processes count:
// not one with another terminal of the same number, not one that ends while
// the scan looks at it.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.h"
#include "other_openers.h"
#include "poll_until.h"
#include "port_fixture.h"
#include "private_namespace.h"
#include "retry_on_interrupt.h"
#include "unique_fd.h"

namespace qm47::test {

using qm47::posix::UniqueFd;

namespace {

// Only CAP_SYS_ADMIN opens a terminal in exclusive mode, and only such an
// opener looks for other processes.
#define SKIP_UNLESS_PRIVILEGED_OPENER() SKIP_UNLESS_ROOT("opening a terminal in exclusive mode needs CAP_SYS_ADMIN")

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

int PtyNumber(const std::string& slavePath) { return std::stoi(slavePath.substr(slavePath.rfind('/') + 1)); }

std::string OpenOutcome(const PortHandle& port) {
  return port.Valid() ? "opened" : "refused " + std::to_string(GetLastError());
}

const std::string kRefused = "refused " + std::to_string(ERROR_SHARING_VIOLATION);

// In a child of its own mount namespace: a fresh devpts instance, which
// numbers its terminals from 0, and in it the terminal with the number of
// `ours`, held open. An empty string, or what went wrong.
std::string HoldSameNumberInAnotherDevpts(const Pty& ours, const std::filesystem::path& mountPoint) {
  qm47::private_port::EnterPrivateMountNamespace();
  if (::mount("qm47-devpts", mountPoint.c_str(), "devpts", 0, "newinstance,ptmxmode=0666,mode=0620") != 0) {
    return Errno("devpts on " + mountPoint.string());
  }
  const int wanted = PtyNumber(ours.SlavePath());
  const std::string ptmx = (mountPoint / "ptmx").string();
  for (int number = -1; number != wanted;) {
    const int master = ::open(ptmx.c_str(), O_RDWR | O_NOCTTY);  // open until killed
    if (master < 0 || ::ioctl(master, TIOCGPTN, &number) != 0) return Errno("a terminal of " + ptmx);
    if (number > wanted) return "the new instance skipped " + std::to_string(wanted);
    int unlock = 0;
    if (::ioctl(master, TIOCSPTLCK, &unlock) != 0) return Errno("unlocking");
  }
  const std::string path = (mountPoint / std::to_string(wanted)).string();
  const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct stat theirs{};
  struct stat mine{};
  if (slave < 0 || ::fstat(slave, &theirs) != 0 || ::stat(ours.SlavePath().c_str(), &mine) != 0) return Errno(path);
  if (theirs.st_rdev != mine.st_rdev) return path + " has another device number";
  if (theirs.st_dev == mine.st_dev) return path + " is in the same devpts instance";
  return {};
}

struct HolderCase {
  const char* name;
  std::function<std::string(const Pty&, const std::filesystem::path& mountPoint)> hold;
  std::string outcome;
};

class ExclusiveModeHolderTest : public PortTest, public ::testing::WithParamInterface<HolderCase> {
 protected:
  posix::TemporaryFolder mountPoint{"qm47-posix"};
};

// The mode is set on the terminal as a holder that was killed leaves it;
// the holder of the row lets go of the test's descriptors, and holds only
// what the row opens.
TEST_P(ExclusiveModeHolderTest, IsAnotherProcessWithThisVeryTerminalOpen) {
  SKIP_UNLESS_PRIVILEGED_OPENER();
  const HolderCase& row = GetParam();
  const ChildProcess holder = ChildProcess::Prepared([&] {
    ::close(pty.SlaveFd());
    ::close(pty.MasterFd());
    return row.hold(pty, mountPoint.Path());
  });
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCEXCL), 0) << std::strerror(errno);

  const PortHandle port = Open();
  EXPECT_EQ(OpenOutcome(port), row.outcome);
}

INSTANTIATE_TEST_SUITE_P(Holders, ExclusiveModeHolderTest,
                         ::testing::Values(HolderCase{"ThisTerminal",
                                                      [](const Pty& pty, const auto&) -> std::string {
                                                        const int fd = ::open(pty.SlavePath().c_str(),
                                                                              O_RDWR | O_NOCTTY | O_NONBLOCK);
                                                        return fd < 0 ? Errno(pty.SlavePath()) : std::string();
                                                      },
                                                      kRefused},
                                           // Another container's terminals, or a second login's in a sandbox.
                                           HolderCase{"SameNumberInAnotherDevptsInstance",
                                                      HoldSameNumberInAnotherDevpts, "opened"}),
                         RowName());

constexpr const char* kNotMounted = "no FUSE file system could be mounted on ";

// In a mount namespace of its own: the silent file system mounted on
// `mountPoint`, its one file opened, then the terminal. An empty string, or
// what went wrong. The server's PID goes to `server`, shared with the test:
// it must end first, since a holder that ends while a request of its own
// waits on the server would wait for ever in its exit.
std::string HoldAFileOnASilentFileSystemThenTheTerminal(const Pty& pty, const std::filesystem::path& mountPoint,
                                                        pid_t* server) {
  qm47::private_port::EnterPrivateMountNamespace();
  const pid_t started = ::fork();
  if (started < 0) return Errno("fork");
  if (started == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execl(QM47_SILENT_FS, QM47_SILENT_FS, mountPoint.c_str(), nullptr);
    ::_exit(127);
  }
  *server = started;
  const std::string file = (mountPoint / "file").string();
  if (!posix::PollUntil(std::chrono::seconds(10), std::chrono::milliseconds(10),
                        [&] { return ::access(file.c_str(), F_OK) == 0; })) {
    return std::string(kNotMounted) + mountPoint.string();
  }
  // Descriptors are scanned in the order of their numbers: the file's first.
  if (::open(file.c_str(), O_RDONLY) < 0) return Errno(file);
  if (::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) < 0) return Errno(pty.SlavePath());
  return {};
}

// Another process holds a file on a file system that never answers, as a
// FUSE server that hangs or a hard NFS mount whose server is gone: the scan
// learns what that descriptor is without asking the file system, and goes
// on to the terminal the process has open as well.
TEST_F(ExclusiveModeHolderTest, IsFoundPastAFileOnAFileSystemThatNeverAnswers) {
  SKIP_UNLESS_PRIVILEGED_OPENER();
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "needs /dev/fuse: " << std::strerror(errno);
  void* shared = ::mmap(nullptr, sizeof(pid_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* const server = static_cast<pid_t*>(shared);
  *server = 0;
  const auto endServer = [server] {
    if (*server > 0) ::kill(*server, SIGKILL);
  };
  std::optional<ChildProcess> holder;
  try {
    holder.emplace(ChildProcess::Prepared([&] {
      ::close(pty.SlaveFd());
      ::close(pty.MasterFd());
      return HoldAFileOnASilentFileSystemThenTheTerminal(pty, mountPoint.Path(), server);
    }));
  } catch (const std::runtime_error& error) {
    ::munmap(shared, sizeof(pid_t));
    if (std::string_view(error.what()).find(kNotMounted) == std::string_view::npos) throw;
    GTEST_SKIP() << error.what();
  }
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCEXCL), 0) << std::strerror(errno);

  // On a thread of its own, so that an open that waits on the file system
  // fails the case instead of hanging it: the server's end ends the wait.
  std::promise<std::string> outcome;
  std::future<std::string> answer = outcome.get_future();
  std::thread opener([&] { outcome.set_value(OpenOutcome(Open())); });
  const bool answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  endServer();
  opener.join();
  holder->Stop();
  ::munmap(shared, sizeof(pid_t));
  EXPECT_TRUE(answered) << "the open waited on the silent file system";
  EXPECT_EQ(answer.get(), kRefused);
}

// The scan's time bound: past it, the scan stops, says so, and the port
// counts as open elsewhere, since nobody can say it is not.
TEST_F(PortTest, AScanOutOfTimeStopsAndCannotCallThePortFree) {
  const ChildProcess holder = ChildProcess::Sleeping();
  const auto others = qm47::winfile::posix::FindOtherOpeners(pty.SlaveFd(), std::chrono::steady_clock::now());
  EXPECT_TRUE(others.outOfTime);
  EXPECT_TRUE(others.maybeOpen);
  EXPECT_EQ(others.opener, std::nullopt);
}

// What the scan finds in /proc for a process of the row.
struct ProcEntryCase {
  const char* name;
  // Given the folder that is to be /proc, puts one process's entry there;
  // what it starts and leaves running goes into `started`.
  std::function<std::string(const std::filesystem::path& proc, std::vector<pid_t>& started)> plant;
  std::string outcome;
};

class ScanTest : public PortTest, public ::testing::WithParamInterface<ProcEntryCase> {
 protected:
  posix::TemporaryFolder proc{"qm47-posix"};
};

pid_t StartPausing() {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(Errno("fork"));
  if (pid == 0) {
    for (;;) ::pause();
  }
  return pid;
}

void EndAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::waitpid(pid, nullptr, 0); }));
}

// The process's real /proc entry, held by a bind mount.
std::string BindEntry(pid_t pid, const std::filesystem::path& proc) {
  const auto entry = proc / std::to_string(pid);
  std::filesystem::create_directory(entry);
  const std::string real = "/proc/" + std::to_string(pid);
  return ::mount(real.c_str(), entry.c_str(), "none", MS_BIND, nullptr) == 0 ? std::string() : Errno("binding " + real);
}

// The process with the port open (inherited from the test) is the child
// that the row starts; the scanner is the only other.
TEST_P(ScanTest, CountsOnlyProcessesThatAreStillThere) {
  SKIP_UNLESS_PRIVILEGED_OPENER();
  const ProcEntryCase& row = GetParam();
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCEXCL), 0) << std::strerror(errno);

  const std::string result = RunInChild([&]() -> std::string {
    qm47::private_port::EnterPrivateMountNamespace();
    qm47::private_port::MountEmptyFolder(proc.Path());
    std::vector<pid_t> started;
    std::string outcome = row.plant(proc.Path(), started);
    if (outcome.empty() && ::mount(proc.Path().c_str(), "/proc", "none", MS_MOVE, nullptr) != 0) {
      outcome = Errno("moving onto /proc");
    }
    if (outcome.empty()) outcome = OpenOutcome(Open());
    for (const pid_t pid : started) EndAndReap(pid);
    return outcome;
  });
  EXPECT_EQ(result, row.outcome);
}

INSTANTIATE_TEST_SUITE_P(Entries, ScanTest,
                         ::testing::Values(
                             // The row shows that the scan reads this /proc at all.
                             ProcEntryCase{"Running",
                                           [](const std::filesystem::path& proc, std::vector<pid_t>& started) {
                                             started.push_back(StartPausing());
                                             return BindEntry(started.back(), proc);
                                           },
                                           kRefused},
                             // Listed, and gone by the time its folder is opened: ENOENT.
                             ProcEntryCase{"EndedBeforeItsEntryWasOpened",
                                           [](const std::filesystem::path& proc, std::vector<pid_t>&) {
                                             std::filesystem::create_directory(proc / std::to_string(DeadPid()));
                                             return std::string();
                                           },
                                           "opened"},
                             // Its entry found, and gone before the descriptors in it: ESRCH.
                             ProcEntryCase{"EndedWhileItsEntryWasOpened",
                                           [](const std::filesystem::path& proc, std::vector<pid_t>&) {
                                             const pid_t pid = StartPausing();
                                             auto failed = BindEntry(pid, proc);
                                             EndAndReap(pid);
                                             return failed;
                                           },
                                           "opened"}),
                         RowName());

}  // namespace
}  // namespace qm47::test
