// The port's locks when the lock folder is unusable, and after the program
// was killed while it held the port.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "fault_test.h"
#include "file_text.h"
#include "line.h"
#include "open_like_the_program.h"
#include "private_case.h"
#include "recorded_form.h"
#include "retry_on_interrupt.h"
#include "row_name.h"
#include "unique_fd.h"

namespace qm47::test {
namespace {

using qm47::posix::UniqueFd;

constexpr const char* kLockFile = "/run/lock/LCK..ttyS0";

// How another program finds the port's two locks on the device itself.
struct DeviceLocks {
  bool flockHeld;
  bool exclusiveMode;
};

// Through the device's own descriptor on the port side, another open file
// description than the program's: exclusive mode keeps a new open out
// unless it is root's. A flock taken to see whether it can be is let go.
DeviceLocks LocksOnThePort(const device::Pty& device) {
  const int other = device.SlaveFd();
  const bool flockHeld = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!flockHeld) ::flock(other, LOCK_UN);
  int exclusive = 0;
  if (::ioctl(other, TIOCGEXCL, &exclusive) != 0) {
    throw std::system_error(errno, std::generic_category(), "TIOCGEXCL");
  }
  return {flockHeld, exclusive != 0};
}

// Ten right-aligned digits and a newline.
std::string PidLine(pid_t pid) {
  const std::string digits = std::to_string(pid);
  return std::string(10 - std::min<std::size_t>(digits.size(), 10), ' ') + digits + "\n";
}

struct UnusableLockFolder {
  const char* name;
  LockFolder lockFolder;
};

class UnusableLockFolderTest : public FaultTest, public ::testing::WithParamInterface<UnusableLockFolder> {};

TEST_P(UnusableLockFolderTest, PortStillOpensAndTheDeviceLocksStillHold) {
  RunWithPrivatePort(GetParam().lockFolder, [](PrivatePort& port) {
    RecordedForm form;
    ASSERT_EQ(form.Click(form->buOpenConnection), kNoMessage);
    EXPECT_EQ(form.Click(form->buSendX), kNoMessage);
    EXPECT_EQ(BytesReceived(port.Device()), "X");

    const DeviceLocks held = LocksOnThePort(port.Device());
    EXPECT_TRUE(held.flockHeld);
    EXPECT_TRUE(held.exclusiveMode);
    const HANDLE second = OpenLikeTheProgram();
    EXPECT_EQ(second, INVALID_HANDLE_VALUE) << "a second open must be refused";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);

    EXPECT_EQ(form.Click(form->buCloseConnection), kNoMessage);
    const DeviceLocks released = LocksOnThePort(port.Device());
    EXPECT_FALSE(released.flockHeld);
    EXPECT_FALSE(released.exclusiveMode);
  });
}

INSTANTIATE_TEST_SUITE_P(LockFolders, UnusableLockFolderTest,
                         ::testing::Values(UnusableLockFolder{"Missing", LockFolder::Missing},
                                           UnusableLockFolder{"ReadOnly", LockFolder::ReadOnly}),
                         RowName());

// The program in a process of its own, holding the port open through the
// form until it is killed. Killed and reaped when destroyed in any case.
class ProgramHoldingThePort {
 public:
  ProgramHoldingThePort() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    pid_ = ::fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
      ::alarm(30);  // never outlives its case by much, whatever happens to the case
      RecordedForm form;
      const auto messages = form.Click(form->buOpenConnection);
      const char answer = messages.empty() ? 'o' : 'f';
      static_cast<void>(::write(writeEnd.Get(), &answer, 1));
      for (;;) ::pause();
    }
    writeEnd.Reset();
    char answer = 0;
    static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::read(readEnd.Get(), &answer, 1); }));
    opened_ = answer == 'o';
  }
  ProgramHoldingThePort(const ProgramHoldingThePort&) = delete;
  ProgramHoldingThePort& operator=(const ProgramHoldingThePort&) = delete;
  ~ProgramHoldingThePort() { Kill(); }

  pid_t Pid() const { return pid_; }
  bool Opened() const { return opened_; }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::waitpid(pid_, nullptr, 0); }));
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool opened_ = false;
};

using KilledProgramTest = FaultTest;

TEST_F(KilledProgramTest, TheNextStartTakesOverItsStaleLockFileAndOpens) {
  RunWithPrivatePort(LockFolder::Private, [](PrivatePort& port) {
    ProgramHoldingThePort killed;
    ASSERT_TRUE(killed.Opened());
    ASSERT_EQ(posix::FileText(kLockFile), PidLine(killed.Pid()));
    killed.Kill();
    ASSERT_EQ(posix::FileText(kLockFile).value_or("").size(), 11u) << "a killed program leaves its lock file behind";
    // And its exclusive mode, for as long as the device keeps its end open.
    ASSERT_TRUE(LocksOnThePort(port.Device()).exclusiveMode);
    // Only root opens through that (once no process holds the line). A
    // user's next start meets a real port's line free of it, since the
    // line's last close ends the mode; a fresh pty stands in for that.
    if (::geteuid() != 0) port.PlugInNew();

    RecordedForm next;
    ASSERT_EQ(next.Click(next->buOpenConnection), kNoMessage) << "last error " << GetLastError();
    EXPECT_EQ(posix::FileText(kLockFile), PidLine(::getpid()));
    EXPECT_EQ(next.Click(next->buSendX), kNoMessage);
    EXPECT_EQ(BytesReceived(port.Device()), "X");
  });
}

}  // namespace
}  // namespace qm47::test
