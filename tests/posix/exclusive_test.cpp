// Exclusive access: the three conventions other programs hold a port by,
// stale lock files, folders that take none, and giving the port back.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "port_fixture.h"
#include "private_mounts.h"
#include "unique_fd.h"

using winfile_posix::UniqueFd;

namespace {

std::string OpenOutcome(const PortHandle& port) {
  return port.valid() ? "opened" : "refused " + std::to_string(GetLastError());
}

// Holds the port one way or another until destroyed.
class PortHolder {
 public:
  virtual ~PortHolder() = default;
};

// Another open file description of the port, flock'ed as picocom does, or in
// exclusive mode.
class DescriptorHolder : public PortHolder {
 public:
  enum class Lock { Flock, ExclusiveMode };
  DescriptorHolder(const std::string& path, Lock lock)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)), lock_(lock) {
    const int status = lock == Lock::Flock ? ::flock(fd_.get(), LOCK_EX | LOCK_NB) : ::ioctl(fd_.get(), TIOCEXCL);
    if (!fd_ || status != 0) throw std::runtime_error(std::string("holding the port: ") + std::strerror(errno));
  }
  ~DescriptorHolder() override {
    if (lock_ == Lock::ExclusiveMode) ::ioctl(fd_.get(), TIOCNXCL);
  }

 private:
  UniqueFd fd_;
  Lock lock_;
};

// A lock file of a live process. Once the process is gone the file is stale
// and stays behind, as after a crash.
class LockFileHolder : public PortHolder {
 public:
  explicit LockFileHolder(const std::filesystem::path& lockFile) : owner_(ChildProcess::Sleeping()) {
    PutFile(lockFile, PidLine(owner_.Pid()));
  }

 private:
  ChildProcess owner_;
};

bool HoldsFlock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string pidField = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("FLOCK") != std::string::npos && line.find(pidField) != std::string::npos) return true;
  }
  return false;
}

// picocom on the port, with a terminal of its own as its standard input.
class PicocomHolder : public PortHolder {
 public:
  explicit PicocomHolder(const std::string& path)
      : picocom_(ChildProcess::Spawn({"picocom", "--quiet", "--noreset", path}, terminal_.Slave())) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!HoldsFlock(picocom_.Pid())) {
      if (!picocom_.Running()) throw std::runtime_error("picocom ended: " + terminal_.ReceiveAll());
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("picocom took no lock");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  Pty terminal_;
  ChildProcess picocom_;
};

class HandleHolder : public PortHolder {
 public:
  HandleHolder(const std::string& path, const std::filesystem::path& lockFolder)
      : handle_(OpenLikeTheProgram(path, lockFolder)) {
    if (!handle_.valid()) throw std::runtime_error("first open failed: " + std::to_string(GetLastError()));
  }

 private:
  PortHandle handle_;
};

struct HeldPortCase {
  const char* name;
  std::function<std::unique_ptr<PortHolder>(const Pty&, const std::filesystem::path& lockFolder,
                                            const std::filesystem::path& lockFile)>
      hold;
};

class HeldPortTest : public PortTest, public ::testing::WithParamInterface<HeldPortCase> {};

TEST_P(HeldPortTest, IsRefusedWithoutTraceAndOpensOnceGivenBack) {
  auto holder = GetParam().hold(pty, lockFolder.Path(), LockFilePath());
  const auto listing = FolderListing(lockFolder.Path());
  const std::size_t descriptors = OpenDescriptorCount();

  {
    const PortHandle refused = Open();
    EXPECT_EQ(OpenOutcome(refused), "refused " + std::to_string(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(FolderListing(lockFolder.Path()), listing) << "the holder's lock file must stay as it was";

  holder.reset();
  PortHandle port = Open();
  ASSERT_TRUE(port.valid()) << GetLastError();
  EXPECT_EQ(FileContent(LockFilePath()), PidLine(::getpid()));
  port.Close();
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldPortTest,
    ::testing::Values(
        HeldPortCase{"Flock",
                     [](const Pty& pty, const auto&, const auto&) -> std::unique_ptr<PortHolder> {
                       return std::make_unique<DescriptorHolder>(pty.SlavePath(), DescriptorHolder::Lock::Flock);
                     }},
        // Exclusive mode stops only unprivileged openers at open(2); as root
        // this shows that the mode is read back and honoured.
        HeldPortCase{"ExclusiveMode",
                     [](const Pty& pty, const auto&, const auto&) -> std::unique_ptr<PortHolder> {
                       return std::make_unique<DescriptorHolder>(pty.SlavePath(),
                                                                 DescriptorHolder::Lock::ExclusiveMode);
                     }},
        HeldPortCase{"LiveLockFile",
                     [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                       return std::make_unique<LockFileHolder>(lockFile);
                     }},
        HeldPortCase{"Picocom",
                     [](const Pty& pty, const auto&, const auto&) -> std::unique_ptr<PortHolder> {
                       return std::make_unique<PicocomHolder>(pty.SlavePath());
                     }},
        HeldPortCase{"ThisProcess",
                     [](const Pty& pty, const auto& lockFolder, const auto&) -> std::unique_ptr<PortHolder> {
                       return std::make_unique<HandleHolder>(pty.SlavePath(), lockFolder);
                     }}),
    RowName());

struct StaleLockCase {
  const char* name;
  std::function<std::string()> content;
};

class StaleLockFileTest : public PortTest, public ::testing::WithParamInterface<StaleLockCase> {};

TEST_P(StaleLockFileTest, IsReplacedWhileOpenAndRemovedAtClose) {
  PutFile(LockFilePath(), GetParam().content());

  PortHandle port = Open();
  ASSERT_TRUE(port.valid()) << GetLastError();
  EXPECT_EQ(FolderListing(lockFolder.Path()),
            std::vector<std::string>{LockFilePath().filename().string() + "=" + PidLine(::getpid())});
  port.Close();
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Contents, StaleLockFileTest,
    ::testing::Values(StaleLockCase{"DeadPid", [] { return PidLine(DeadPid()); }},
                      StaleLockCase{"DeadPidUnpadded", [] { return std::to_string(DeadPid()) + "\n"; }},
                      StaleLockCase{"Garbage", [] { return std::string("not a pid\n"); }},
                      StaleLockCase{"Empty", [] { return std::string(); }},
                      // kill(0, 0) and kill(-1, 0) succeed: no PID of anyone alive.
                      StaleLockCase{"ZeroPid", [] { return PidLine(0); }},
                      StaleLockCase{"NegativePid", [] { return PidLine(-1); }},
                      StaleLockCase{"PidOutOfRange", [] { return std::string("99999999999\n"); }}),
    RowName());

// Folders that take no lock file: the port opens all the same, guarded by the
// other two locks, unless a live lock file can still be read there.
struct LockFolderCase {
  const char* name;
  bool readOnlyMount;  // otherwise the folder is missing
  std::function<std::string()> lockFileContent;  // nothing when empty
  std::string outcome;
};

class UnusableLockFolderTest : public PortTest, public ::testing::WithParamInterface<LockFolderCase> {};

TEST_P(UnusableLockFolderTest, DoesNotStandInTheWay) {
  const LockFolderCase& row = GetParam();
  if (row.readOnlyMount) {
    SKIP_UNLESS_ROOT();
  }
  const std::filesystem::path folder = lockFolder.Path() / "lock";

  const std::string result = RunInChild([&]() -> std::string {
    if (row.readOnlyMount) {
      // Root writes anywhere its permissions say no, but not on a read-only mount.
      std::filesystem::create_directory(folder);
      for (const auto& step : {EnterPrivateMountNamespace(), MountTmpfs(folder)}) {
        if (!step.empty()) return step;
      }
      if (row.lockFileContent) PutFile(folder / LockFilePath().filename(), row.lockFileContent());
      if (auto failed = RemountReadOnly(folder); !failed.empty()) return failed;
    }
    const auto before = FolderListing(folder);
    const PortHandle port(OpenLikeTheProgram(pty.SlavePath(), folder));
    return OpenOutcome(port) + (FolderListing(folder) == before ? "" : ", folder changed");
  });
  EXPECT_EQ(result, row.outcome);
  EXPECT_EQ(std::filesystem::exists(folder), row.readOnlyMount) << "a missing folder is not made";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableLockFolderTest,
    ::testing::Values(LockFolderCase{"Missing", false, nullptr, "opened"},
                      LockFolderCase{"ReadOnly", true, nullptr, "opened"},
                      LockFolderCase{"ReadOnlyWithStaleLock", true, [] { return PidLine(DeadPid()); }, "opened"},
                      LockFolderCase{"ReadOnlyWithLiveLock", true, [] { return PidLine(::getppid()); },
                                     "refused " + std::to_string(ERROR_SHARING_VIOLATION)}),
    RowName());

using RaceTest = PortTest;

// Programs starting at the same moment: one gets the port, and the lock file
// it sees is its own, not overwritten by a loser that then removes it.
TEST_F(RaceTest, OfOpenersStartingAtOnceOneWinsAndKeepsItsLockFile) {
  constexpr int openers = 8;
  const auto outcomes = RunInChildrenAtOnce(openers, [&](int) -> std::string {
    const PortHandle port = Open();
    if (!port.valid()) return OpenOutcome(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the others decide meanwhile
    return FileContent(LockFilePath()) == PidLine(::getpid()) ? "opened" : "opened, lock file not its own";
  });
  std::vector<std::string> expected(openers, "refused " + std::to_string(ERROR_SHARING_VIOLATION));
  expected[0] = "opened";
  auto sorted = outcomes;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
}

using ExclusiveModeTest = PortTest;

// The kernel's own refusal, which applies to processes without CAP_SYS_ADMIN
// and so to every program a user starts.
TEST_F(ExclusiveModeTest, KeepsAnUnprivilegedProcessOutWhileHeld) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0) << "so that only exclusive mode can refuse";
  const auto tryAsNobody = [&] {
    return RunInChild([&]() -> std::string {
      constexpr uid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0) {
        return "cannot drop privileges";
      }
      const UniqueFd plain(::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
      const std::string plainOutcome = plain ? "plain open works" : std::strerror(errno);
      const PortHandle port = Open();  // the lock folder is root's and closed to nobody
      return OpenOutcome(port) + ", " + plainOutcome;
    });
  };

  {
    const PortHandle held = Open();
    ASSERT_TRUE(held.valid()) << GetLastError();
    EXPECT_EQ(tryAsNobody(), "refused " + std::to_string(ERROR_SHARING_VIOLATION) + ", " + std::strerror(EBUSY));
  }
  EXPECT_EQ(tryAsNobody(), "opened, plain open works");
}

using ExitTest = PortTest;

// The program does not close its port when it quits.
TEST_F(ExitTest, NormalExitWithoutClosingGivesThePortBack) {
  const std::string result = RunInChild(
      [&]() -> std::string {
        const HANDLE port = OpenLikeTheProgram(pty.SlavePath(), lockFolder.Path());
        if (port == INVALID_HANDLE_VALUE) return "open failed: " + std::to_string(GetLastError());
        return FileContent(LockFilePath()) == PidLine(::getpid()) ? "locked" : "no lock file";
      },
      /*exitNormally=*/true);
  EXPECT_EQ(result, "locked");
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  int exclusive = -1;
  ASSERT_EQ(::ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "exclusive mode outlives the process while others have the terminal open";
  const PortHandle again = Open();
  EXPECT_TRUE(again.valid()) << GetLastError();
}

}  // namespace
