// Exclusive mode found set by a privileged opener: the port is taken over
// only when no other process has the device open. Which processes count:
// not one with another terminal of the same number, not one that ends while
// the scan looks at it.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "port_fixture.h"
#include "private_namespace.h"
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
  struct stat theirs {};
  struct stat mine {};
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

INSTANTIATE_TEST_SUITE_P(
    Holders, ExclusiveModeHolderTest,
    ::testing::Values(
        HolderCase{"ThisTerminal",
                   [](const Pty& pty, const auto&) -> std::string {
                     const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                     return fd < 0 ? Errno(pty.SlavePath()) : std::string();
                   },
                   kRefused},
        // Another container's terminals, or a second login's in a sandbox.
        HolderCase{"SameNumberInAnotherDevptsInstance", HoldSameNumberInAnotherDevpts, "opened"}),
    RowName());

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
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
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

INSTANTIATE_TEST_SUITE_P(
    Entries, ScanTest,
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
