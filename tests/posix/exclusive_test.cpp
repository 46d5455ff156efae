// Exclusive access: the three conventions other programs hold a port by,
// stale lock files, folders that take none, and giving the port back.

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "child_process.h"
#include "link_watch.h"
#include "open_watch.h"
#include "poll_until.h"
#include "port_fixture.h"
#include "private_namespace.h"
#include "unique_fd.h"
#include "unlink_watch.h"

namespace qm47::test {

using qm47::posix::UniqueFd;

namespace {

std::string OpenOutcome(const PortHandle& port) {
  return port.Valid() ? "opened" : "refused " + std::to_string(GetLastError());
}

// Holds the port one way or another until destroyed.
class PortHolder {
 public:
  virtual ~PortHolder() = default;
};

// Another open file description of the port, flock'ed as picocom does.
class FlockHolder : public PortHolder {
 public:
  explicit FlockHolder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (!fd_ || ::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
      throw std::runtime_error(std::string("holding the port: ") + std::strerror(errno));
    }
  }

 private:
  UniqueFd fd_;
};

// A terminal program of another process that takes no lock but exclusive
// mode. It is killed at the end, which leaves the mode set for as long as
// the test keeps the terminal open: as after any holder that was killed.
class ExclusiveModePeer : public PortHolder {
 public:
  explicit ExclusiveModePeer(const std::string& path)
      : peer_(ChildProcess::Prepared([&path]() -> std::string {
          const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);  // open until killed
          if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0) return std::string("exclusive mode: ") + std::strerror(errno);
          return {};
        })) {}

 private:
  ChildProcess peer_;
};

// A lock file of a live process, as `content` has it. Once the process is
// gone the file is stale and stays behind, as after a crash.
class LockFileHolder : public PortHolder {
 public:
  explicit LockFileHolder(const std::filesystem::path& lockFile,
                          const std::function<std::string(pid_t)>& content = PidLine)
      : owner_(ChildProcess::Sleeping()) {
    PutFile(lockFile, content(owner_.Pid()));
  }

 private:
  ChildProcess owner_;
};

// What early UUCP wrote: the PID as four bytes in host order.
std::string BinaryPid(pid_t pid) {
  const auto value = static_cast<std::int32_t>(pid);
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A stale lock file beside a live peer that holds the port by exclusive mode
// alone: the stale file says nothing about the mode's owner.
class StaleLockFileBesidePeer : public PortHolder {
 public:
  StaleLockFileBesidePeer(const std::string& path, const std::filesystem::path& lockFile) : peer_(path) {
    PutFile(lockFile, PidLine(DeadPid()));
  }

 private:
  ExclusiveModePeer peer_;
};

// picocom on the port, with a terminal of its own as its standard input.
class PicocomHolder : public PortHolder {
 public:
  explicit PicocomHolder(const std::string& path)
      : picocom_(ChildProcess::Spawn({"picocom", "--quiet", "--noreset", path}, terminal_.SlaveFd())) {
    const bool locked = posix::PollUntil(std::chrono::seconds(5), std::chrono::milliseconds(20), [&] {
      if (!picocom_.Running()) throw std::runtime_error("picocom ended: " + terminal_.ReceiveAll());
      return HoldsFlock(picocom_.Pid());
    });
    if (!locked) throw std::runtime_error("picocom took no lock");
  }

 private:
  Pty terminal_{Pty::Line::AsMade};
  ChildProcess picocom_;
};

class HandleHolder : public PortHolder {
 public:
  HandleHolder(const std::string& path, const std::filesystem::path& lockFolder)
      : handle_(OpenLikeTheProgram(path, lockFolder)) {
    if (!handle_.Valid()) throw std::runtime_error("first open failed: " + std::to_string(GetLastError()));
  }

 private:
  PortHandle handle_;
};

struct HeldPortCase {
  const char* name;
  std::function<std::unique_ptr<PortHolder>(const Pty&, const std::filesystem::path& lockFolder,
                                            const std::filesystem::path& lockFile)>
      hold;
  // The holder leaves exclusive mode set when it goes, as a killed holder
  // does: only root (CAP_SYS_ADMIN) opens the port then.
  bool leavesExclusiveMode = false;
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
  if (GetParam().leavesExclusiveMode && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root: opening the port in the exclusive mode its holder left needs CAP_SYS_ADMIN";
  }
  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  EXPECT_EQ(FileContent(LockFilePath()), PidLine(::getpid()));
  port.Close();
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldPortTest,
    ::testing::Values(HeldPortCase{"Flock",
                                   [](const Pty& pty, const auto&, const auto&) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<FlockHolder>(pty.SlavePath());
                                   }},
                      // Exclusive mode stops unprivileged openers at open(2); as root this
                      // shows that the mode is read back and honoured, and taken over
                      // once its holder is gone.
                      HeldPortCase{"ExclusiveMode",
                                   [](const Pty& pty, const auto&, const auto&) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<ExclusiveModePeer>(pty.SlavePath());
                                   },
                                   true},
                      HeldPortCase{
                          "ExclusiveModeBesideAStaleLockFile",
                          [](const Pty& pty, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                            return std::make_unique<StaleLockFileBesidePeer>(pty.SlavePath(), lockFile);
                          },
                          true},
                      HeldPortCase{"LiveLockFile",
                                   [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<LockFileHolder>(lockFile);
                                   }},
                      // Some programs write their name and user after the PID.
                      HeldPortCase{"LiveLockFileWithNameAndUser",
                                   [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<LockFileHolder>(lockFile, [](pid_t pid) {
                                       return PidLine(pid).substr(0, 10) + " minicom root\n";
                                     });
                                   }},
                      // Other programs' ways of writing the PID.
                      HeldPortCase{"LiveLockFileAfterATab",
                                   [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<LockFileHolder>(
                                         lockFile, [](pid_t pid) { return "\t" + std::to_string(pid) + "\n"; });
                                   }},
                      HeldPortCase{"LiveLockFileAfterANewline",
                                   [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<LockFileHolder>(
                                         lockFile, [](pid_t pid) { return "\n" + std::to_string(pid) + "\n"; });
                                   }},
                      HeldPortCase{"LiveLockFileAfterAPlusSign",
                                   [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<LockFileHolder>(
                                         lockFile, [](pid_t pid) { return "     +" + std::to_string(pid) + "\n"; });
                                   }},
                      HeldPortCase{"LiveLockFileInBinary",
                                   [](const Pty&, const auto&, const auto& lockFile) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<LockFileHolder>(lockFile, BinaryPid);
                                   }},
                      HeldPortCase{"Picocom",
                                   [](const Pty& pty, const auto&, const auto&) -> std::unique_ptr<PortHolder> {
                                     return std::make_unique<PicocomHolder>(pty.SlavePath());
                                   }},
                      HeldPortCase{
                          "ThisProcess",
                          [](const Pty& pty, const auto& lockFolder, const auto&) -> std::unique_ptr<PortHolder> {
                            return std::make_unique<HandleHolder>(pty.SlavePath(), lockFolder);
                          }}),
    RowName());

struct StaleLockCase {
  const char* name;
  // Puts the stale file at lockFile; anything else it needs goes elsewhere.
  std::function<void(const std::filesystem::path& lockFile, const std::filesystem::path& elsewhere)> plant;
};

auto Holding(const std::function<std::string()>& content) {
  return
      [content](const std::filesystem::path& lockFile, const std::filesystem::path&) { PutFile(lockFile, content()); };
}

class StaleLockFileTest : public PortTest, public ::testing::WithParamInterface<StaleLockCase> {
 protected:
  posix::TemporaryFolder elsewhere{"qm47-posix"};
};

TEST_P(StaleLockFileTest, IsReplacedWhileOpenAndRemovedAtClose) {
  GetParam().plant(LockFilePath(), elsewhere.Path());
  const auto untouched = FolderListing(elsewhere.Path());

  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  EXPECT_EQ(FolderListing(lockFolder.Path()),
            std::vector<std::string>{LockFilePath().filename().string() + "=" + PidLine(::getpid())});
  port.Close();
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  EXPECT_EQ(FolderListing(elsewhere.Path()), untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, StaleLockFileTest,
    ::testing::Values(StaleLockCase{"DeadPid", Holding([] { return PidLine(DeadPid()); })},
                      StaleLockCase{"DeadPidUnpadded", Holding([] { return std::to_string(DeadPid()) + "\n"; })},
                      StaleLockCase{"DeadPidFollowedByText",
                                    Holding([] { return PidLine(DeadPid()).substr(0, 10) + " minicom root\n"; })},
                      // Once the flock is ours, no live process of ours made it:
                      // one before us had the same PID (a restarted container).
                      StaleLockCase{"OurOwnPid", Holding([] { return PidLine(::getpid()); })},
                      StaleLockCase{"DeadPidInBinary", Holding([] { return BinaryPid(DeadPid()); })},
                      // A dead binary PID whose first byte reads as the live
                      // PID 1 ("1" and NULs), as 12345's reads as 90.
                      StaleLockCase{"DeadPidInBinaryThatLooksLikeDigits",
                                    Holding([] { return std::string("1\0\0\x40", 4); })},
                      StaleLockCase{"Garbage", Holding([] { return std::string("not a pid\n"); })},
                      // Once nobody has written to it for a while.
                      StaleLockCase{"Empty", Holding([] { return std::string(); })},
                      // kill(0, 0) and kill(-1, 0) succeed: no PID of anyone alive.
                      StaleLockCase{"ZeroPid", Holding([] { return PidLine(0); })},
                      StaleLockCase{"NegativePid", Holding([] { return PidLine(-1); })},
                      StaleLockCase{"PidOutOfRange", Holding([] { return std::string("99999999999\n"); })},
                      // Never followed: the live PID it leads to is no lock file.
                      StaleLockCase{"SymbolicLink",
                                    [](const std::filesystem::path& lockFile, const std::filesystem::path& elsewhere) {
                                      PutFile(elsewhere / "target", PidLine(::getppid()));
                                      std::filesystem::create_symlink(elsewhere / "target", lockFile);
                                    }}),
    RowName());

// A lock file as minicom makes it: created (O_CREAT|O_EXCL) empty or with
// the padding so far, and its PID written a moment later. Until then it is
// a holder's, not stale.
struct BeingWrittenCase {
  const char* name;
  std::function<std::string(pid_t owner)> firstPart;
};

class LockFileBeingWrittenTest : public PortTest, public ::testing::WithParamInterface<BeingWrittenCase> {};

TEST_P(LockFileBeingWrittenTest, IsHeldUntilItsOwnerHasWrittenIt) {
  const ChildProcess owner = ChildProcess::Sleeping();
  const std::string whole = PidLine(owner.Pid());
  const std::string first = GetParam().firstPart(owner.Pid());
  const UniqueFd made(::open(LockFilePath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  ASSERT_TRUE(made) << std::strerror(errno);
  ASSERT_EQ(::write(made.Get(), first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::thread rest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    static_cast<void>(::write(made.Get(), whole.data() + first.size(), whole.size() - first.size()));
  });

  const PortHandle port = Open();
  rest.join();
  EXPECT_EQ(OpenOutcome(port), "refused " + std::to_string(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(FolderListing(lockFolder.Path()),
            std::vector<std::string>{LockFilePath().filename().string() + "=" + whole});
}

INSTANTIATE_TEST_SUITE_P(Writes, LockFileBeingWrittenTest,
                         ::testing::Values(BeingWrittenCase{"Empty", [](pid_t) { return std::string(); }},
                                           BeingWrittenCase{"PaddingOnly",
                                                            [](pid_t owner) {
                                                              const std::string line = PidLine(owner);
                                                              return line.substr(0, line.find_first_not_of(' '));
                                                            }}),
                         RowName());

using OldBlankLockFileTest = PortTest;

// Only a file that may still be being written is waited for: one that has
// stayed blank for longer than its owner could take to write it is stale at
// once, read a single time rather than again and again for the grace time.
TEST_F(OldBlankLockFileTest, IsStaleAtOnce) {
  PutFile(LockFilePath(), std::string(10, ' '));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // past the grace, by its change time
  int reads = 0;
  std::optional<OpenCallWatch> watch(std::in_place, [&](const char* path) {
    if (LockFilePath() == path) ++reads;
  });
  const PortHandle port = Open();
  watch.reset();
  EXPECT_EQ(OpenOutcome(port), "opened");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(FolderListing(lockFolder.Path()),
            std::vector<std::string>{LockFilePath().filename().string() + "=" + PidLine(::getpid())});
}

// Another program may put a lock file in place between the removal of a
// stale one and the link of ours; the second look decides.
struct ComesBackCase {
  const char* name;
  bool live;
  std::string outcome;
};

class LockFileComingBackTest : public PortTest, public ::testing::WithParamInterface<ComesBackCase> {};

TEST_P(LockFileComingBackTest, BetweenTheRemovalAndTheLinkIsLookedAtAgain) {
  PutFile(LockFilePath(), PidLine(DeadPid()));
  const ChildProcess owner = ChildProcess::Sleeping();
  const std::string cameBack = PidLine(GetParam().live ? owner.Pid() : DeadPid());
  bool putBack = false;
  const LinkWatch watch([&](const char* path) {
    if (LockFilePath() != path || std::exchange(putBack, true)) return;
    PutFile(LockFilePath(), cameBack);
  });

  const PortHandle port = Open();
  EXPECT_TRUE(putBack) << "the link was never tried";
  EXPECT_EQ(OpenOutcome(port), GetParam().outcome);
  const std::string lockFile = LockFilePath().filename().string() + "=";
  EXPECT_EQ(FolderListing(lockFolder.Path()),
            std::vector<std::string>{lockFile + (port.Valid() ? PidLine(::getpid()) : cameBack)});
}

INSTANTIATE_TEST_SUITE_P(Files, LockFileComingBackTest,
                         ::testing::Values(ComesBackCase{"Stale", false, "opened"},
                                           ComesBackCase{"Live", true,
                                                         "refused " + std::to_string(ERROR_SHARING_VIOLATION)}),
                         RowName());

// Folders that take no lock file: the port opens all the same, guarded by the
// other two locks, unless a live lock file can still be read there.
struct LockFolderCase {
  const char* name;
  bool readOnlyMount;                            // otherwise the folder is missing
  std::function<std::string()> lockFileContent;  // nothing when empty
  std::string outcome;
};

class UnusableLockFolderTest : public PortTest, public ::testing::WithParamInterface<LockFolderCase> {};

TEST_P(UnusableLockFolderTest, DoesNotStandInTheWay) {
  const LockFolderCase& row = GetParam();
  if (row.readOnlyMount) {
    SKIP_UNLESS_PRIVATE_NAMESPACES();
  }
  const std::filesystem::path folder = lockFolder.Path() / "lock";

  const std::string result = RunInChild([&]() -> std::string {
    if (row.readOnlyMount) {
      // Root writes where permissions say no, but not on a read-only mount.
      std::filesystem::create_directory(folder);
      qm47::private_port::EnterPrivateMountNamespace();
      qm47::private_port::MountEmptyFolder(folder);
      if (row.lockFileContent) PutFile(folder / LockFilePath().filename(), row.lockFileContent());
      qm47::private_port::RemountReadOnly(folder);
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

// Programs starting at the same moment, round after round: one gets the port,
// the lock file names it for as long as it holds the port (no loser replaced
// it or took it away on its way out), and nothing is left once all are done.
struct RaceCase {
  const char* name;
  std::function<std::optional<std::string>()> plantedLockFile;  // none when empty
};

class RaceTest : public PortTest, public ::testing::WithParamInterface<RaceCase> {};

// Each loser says when it has given up, so the winner looks at the lock file
// only once every loser has done all it will do.
std::string RaceOnce(const std::function<PortHandle()>& open, const std::filesystem::path& lockFile, int openers) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  const UniqueFd lostRead(ends[0]);
  const UniqueFd lostWrite(ends[1]);
  auto outcomes = RunInChildrenAtOnce(openers, [&](int) -> std::string {
    PortHandle port = open();
    if (!port.Valid()) {
      const std::string outcome = OpenOutcome(port);
      static_cast<void>(::write(lostWrite.Get(), "l", 1));
      return outcome;
    }
    int losers = 0;
    while (losers < openers - 1) {
      pollfd lost{.fd = lostRead.Get(), .events = POLLIN, .revents = 0};
      if (::poll(&lost, 1, 5000) != 1) break;
      char byte = 0;
      if (::read(lostRead.Get(), &byte, 1) == 1) ++losers;
    }
    std::string outcome = "opened";
    if (losers != openers - 1) outcome += ", " + std::to_string(losers) + " losers";
    if (FileContent(lockFile) != PidLine(::getpid())) outcome += ", lock file not its own";
    return outcome;
  });
  std::sort(outcomes.begin(), outcomes.end());
  std::string summary;
  for (const auto& outcome : outcomes) summary += outcome + "; ";
  return summary;
}

TEST_P(RaceTest, OfOpenersStartingAtOnceOneWinsAndKeepsItsLockFile) {
  constexpr int kOpeners = 12;
  // A third of the rounds lose the winner's lock file on some machines, a
  // tenth on others; rounds are cheap, and this many fail every time there.
  constexpr int kRounds = 200;
  std::string expected = "opened; ";
  for (int loser = 1; loser < kOpeners; ++loser)
    expected += "refused " + std::to_string(ERROR_SHARING_VIOLATION) + "; ";

  int failedRounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (const auto planted = GetParam().plantedLockFile()) PutFile(LockFilePath(), *planted);
    const std::string outcomes = RaceOnce([this] { return Open(); }, LockFilePath(), kOpeners);
    const auto left = FolderListing(lockFolder.Path());
    if (outcomes == expected && left.empty()) continue;
    if (++failedRounds <= 3) {
      ADD_FAILURE() << "round " << round << ": " << outcomes
                    << (left.empty() ? "" : "and left behind: " + left.front());
    }
    std::filesystem::remove(LockFilePath());
  }
  EXPECT_EQ(failedRounds, 0) << "of " << kRounds << " rounds";
}

INSTANTIATE_TEST_SUITE_P(LockFiles, RaceTest,
                         ::testing::Values(RaceCase{"NoLockFile", [] { return std::optional<std::string>(); }},
                                           RaceCase{"StaleLockFile",
                                                    [] { return std::optional<std::string>(PidLine(DeadPid())); }}),
                         RowName());

using ExclusiveModeTest = PortTest;

// The kernel's own refusal, which applies to processes without CAP_SYS_ADMIN
// and so to every program a user starts: here the test's user, or nobody
// when the test runs as root.
TEST_F(ExclusiveModeTest, KeepsAnUnprivilegedProcessOutWhileHeld) {
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0) << "so that only exclusive mode can refuse";
  const auto tryAsNobody = [&] {
    return RunInChild([&]() -> std::string {
      if (::geteuid() == 0) {
        if (auto failed = BecomeNobody(); !failed.empty()) return failed;
      }
      const UniqueFd plain(::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
      const std::string plainOutcome = plain ? "plain open works" : std::strerror(errno);
      const PortHandle port = Open();  // as nobody, without the lock folder, which is root's
      return OpenOutcome(port) + ", " + plainOutcome;
    });
  };

  {
    const PortHandle held = Open();
    ASSERT_TRUE(held.Valid()) << GetLastError();
    EXPECT_EQ(tryAsNobody(), "refused " + std::to_string(ERROR_SHARING_VIOLATION) + ", " + std::strerror(EBUSY));
  }
  EXPECT_EQ(tryAsNobody(), "opened, plain open works");
}

using LockFileReleaseTest = PortTest;

// A program that takes no flock may put its own lock file in place of ours
// while we hold the port; closing ours must not take its file away.
TEST_F(LockFileReleaseTest, RemovesOnlyTheFileItMade) {
  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  const LockFileHolder other(LockFilePath().string() + ".new");
  std::filesystem::rename(LockFilePath().string() + ".new", LockFilePath());
  const auto listing = FolderListing(lockFolder.Path());

  ASSERT_EQ(port.Close(), TRUE);
  EXPECT_EQ(FolderListing(lockFolder.Path()), listing);
}

using ReleaseOrderTest = PortTest;

// Released in the reverse of the order taken: when the lock file goes,
// exclusive mode has been left and the flock is still held, so that among
// openers that take the flock only its holder ever touches the lock file.
TEST_F(ReleaseOrderTest, TheLockFileGoesAfterExclusiveModeAndBeforeTheFlock) {
  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  std::vector<std::string> seen;
  {
    const UnlinkWatch watch([&](const char* path) {
      if (LockFilePath() != path) return;
      int exclusive = -1;
      const bool modeRead = ::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive) == 0;
      const UniqueFd other(::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
      const bool flockHeld = other && ::flock(other.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      seen.push_back(std::string(!modeRead        ? "exclusive mode unread"
                                 : exclusive == 0 ? "exclusive mode left"
                                                  : "exclusive mode set") +
                     (flockHeld ? ", flock held" : ", flock free"));
    });
    ASSERT_EQ(port.Close(), TRUE);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"exclusive mode left, flock held"});
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
}

// Lock files of another user's live process, as an ordinary user meets
// them: one it can read names a process it may not signal (EPERM), which is
// alive all the same; one it cannot read (mode 0600) cannot be shown to be
// stale. Either holds the port and stays.
struct AnotherUsersLockCase {
  const char* name;
  mode_t mode;
};

class AnotherUsersLockFileTest : public PortTest, public ::testing::WithParamInterface<AnotherUsersLockCase> {};

TEST_P(AnotherUsersLockFileTest, HoldsThePortForAnOrdinaryUserAndStays) {
  SKIP_UNLESS_ROOT("a lock file of another user, read as nobody");
  ASSERT_EQ(::chmod(lockFolder.Path().c_str(), 01777), 0) << "a lock folder as /run/lock is";
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0) << "so that only the lock file can refuse";
  const LockFileHolder holder(LockFilePath());  // root's process
  ASSERT_EQ(::chmod(LockFilePath().c_str(), GetParam().mode), 0);
  const auto listing = FolderListing(lockFolder.Path());

  const std::string result = RunInChild([&]() -> std::string {
    if (auto failed = BecomeNobody(); !failed.empty()) return failed;
    const PortHandle port = Open();
    return OpenOutcome(port);
  });
  EXPECT_EQ(result, "refused " + std::to_string(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(FolderListing(lockFolder.Path()), listing);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnotherUsersLockFileTest,
                         ::testing::Values(AnotherUsersLockCase{"Readable", 0644},
                                           AnotherUsersLockCase{"Unreadable", 0600}),
                         RowName());

using OwnLockFileTest = PortTest;

// Other users' programs read whose the port is, and only its owner writes it.
TEST_F(OwnLockFileTest, CanBeReadByEveryUserAndWrittenOnlyByItsOwner) {
  SKIP_UNLESS_ROOT("reading it as another user, nobody");
  ASSERT_EQ(::chmod(lockFolder.Path().c_str(), 01777), 0) << "a lock folder as /run/lock is";
  const PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  struct stat file{};
  ASSERT_EQ(::stat(LockFilePath().c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0644u);
  const std::string readByNobody = RunInChild([&]() -> std::string {
    if (auto failed = BecomeNobody(); !failed.empty()) return failed;
    return FileContent(LockFilePath());
  });
  EXPECT_EQ(readByNobody, PidLine(::getpid()));
}

// Becomes nobody but keeps CAP_SYS_ADMIN, which lets an open through
// exclusive mode, and nothing else: no right to read other users'
// descriptors in /proc. An empty string on success.
std::string BecomeNobodyWithOnlySysAdmin() {
  if (::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0) return std::string("PR_SET_KEEPCAPS: ") + std::strerror(errno);
  if (auto failed = BecomeNobody(); !failed.empty()) return failed;
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = CAP_TO_MASK(CAP_SYS_ADMIN);
  data[CAP_TO_INDEX(CAP_SYS_ADMIN)].permitted = CAP_TO_MASK(CAP_SYS_ADMIN);
  if (::syscall(SYS_capset, &header, data) != 0) return std::string("capset: ") + std::strerror(errno);
  return {};
}

// A privileged opener that cannot see every process's descriptors cannot
// tell a live peer's exclusive mode from a dead holder's.
TEST_F(ExclusiveModeTest, FoundSetIsRefusedWhenNotEveryProcessCanBeSeen) {
  SKIP_UNLESS_ROOT("opening a terminal in exclusive mode needs CAP_SYS_ADMIN");
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0) << "so that only the locks can refuse";
  const ExclusiveModePeer peer(pty.SlavePath());
  const std::string result = RunInChild([&]() -> std::string {
    if (auto failed = BecomeNobodyWithOnlySysAdmin(); !failed.empty()) return failed;
    const PortHandle port = Open();
    return OpenOutcome(port);
  });
  EXPECT_EQ(result, "refused " + std::to_string(ERROR_SHARING_VIOLATION));
  int exclusive = 0;
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1) << "the peer's mode must stay";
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
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "exclusive mode outlives the process while others have the terminal open";
  const PortHandle again = Open();
  EXPECT_TRUE(again.Valid()) << GetLastError();
}

// The program never forks, but a test's children do, and they inherit the
// table of handles: a child's normal exit must leave its parent's port as
// it was.
TEST_F(ExitTest, AForkedChildsExitLeavesItsParentsPortHeld) {
  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();

  EXPECT_EQ(RunInChild([] { return std::string("ended"); }, /*exitNormally=*/true), "ended");

  EXPECT_EQ(FolderListing(lockFolder.Path()),
            std::vector<std::string>{LockFilePath().filename().string() + "=" + PidLine(::getpid())});
  int exclusive = -1;
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  // The device's own descriptor is another open file description: no new
  // open, which exclusive mode refuses to all but root.
  EXPECT_NE(::flock(pty.SlaveFd(), LOCK_EX | LOCK_NB), 0) << "the flock must still be the parent's";
  DWORD written = 0;
  EXPECT_EQ(WriteFile(port.Get(), "X", 1, &written, nullptr), TRUE) << GetLastError();
  EXPECT_EQ(pty.ReceiveAll(), "X");
}

struct QuickExitCase {
  const char* name;
  bool inAStalledWrite;  // the main thread waits out a write meanwhile
};

void PrintTo(const QuickExitCase& row, std::ostream* out) { *out << row.name; }

class QuickExitTest : public PortTest, public ::testing::WithParamInterface<QuickExitCase> {};

// The class library ends the process with std::quick_exit from whichever
// thread finds its Wayland compositor gone, which may be while the main
// thread waits in a write: the port is given back all the same, the write's
// bytes thrown away, not sent once the line goes again.
TEST_P(QuickExitTest, FromAnotherThreadGivesThePortBack) {
  if (GetParam().inAStalledWrite) pty.Stall();
  const std::string result = RunInChild([&]() -> std::string {
    const HANDLE port = OpenLikeTheProgram(pty.SlavePath(), lockFolder.Path());
    if (port == INVALID_HANDLE_VALUE) return "open failed: " + std::to_string(GetLastError());
    std::thread ending([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::quick_exit(1);
    });
    if (GetParam().inAStalledWrite) {
      DWORD written = 0;
      static_cast<void>(WriteFile(port, "X", 1, &written, nullptr));
    }
    ending.join();
    return "not ended";
  });
  EXPECT_EQ(result, " [child ended with status 256]") << "not ended by quick_exit(1)";
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  int exclusive = -1;
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  const PortHandle again = Open();
  EXPECT_TRUE(again.Valid()) << GetLastError();
  if (GetParam().inAStalledWrite) {
    pty.Release();
    EXPECT_EQ(pty.ReceiveAll(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Ending, QuickExitTest,
                         ::testing::Values(QuickExitCase{"Idle", false}, QuickExitCase{"InAStalledWrite", true}),
                         RowName());

// A write to memory the process may not touch: a real fault, not a signal
// sent, so the handler's return runs the instruction again.
void WriteToAForbiddenPage() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 'X';
}

// Deep enough to run off the end of the stack, one frame at a time.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack's end comes first
  return Recurse(depth + 1) + frame[0];
}

struct CrashCase {
  const char* name;
  int signal;
  std::function<void()> crash;
};

class CrashTest : public PortTest, public ::testing::WithParamInterface<CrashCase> {};

// A crash ends the process at once, with no exit handler, by its own
// signal; the lock file and exclusive mode go with it all the same, from
// whichever thread crashed.
TEST_P(CrashTest, EndsByItsSignalAndGivesThePortBack) {
  const std::string result = RunInChild([&]() -> std::string {
    const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const HANDLE port = OpenLikeTheProgram(pty.SlavePath(), lockFolder.Path());
    if (port == INVALID_HANDLE_VALUE) return "open failed: " + std::to_string(GetLastError());
    if (FolderListing(lockFolder.Path()).size() != 1) return "no lock file made";
    GetParam().crash();
    return "not ended";
  });
#if defined(__SANITIZE_ADDRESS__)
  // The signal handed on goes to AddressSanitizer's handler, which reports
  // the crash and exits with a code of its own.
  EXPECT_TRUE(result.starts_with(" [child ended with status ")) << result;
#else
  EXPECT_EQ(result, " [child ended with status " + std::to_string(GetParam().signal) + "]")
      << "not ended by its signal";
#endif
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  int exclusive = -1;
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashTest,
                         ::testing::Values(CrashCase{"SegmentationFault", SIGSEGV, WriteToAForbiddenPage},
                                           CrashCase{"SegmentationFaultOnAnotherThread", SIGSEGV,
                                                     [] { std::thread(WriteToAForbiddenPage).join(); }},
                                           // Its handler has a stack of its own to run on.
                                           CrashCase{"StackOverflow", SIGSEGV, [] { static_cast<void>(Recurse(0)); }},
                                           CrashCase{"Abort", SIGABRT, [] { std::abort(); }},
                                           CrashCase{"BusErrorSent", SIGBUS, [] { ::raise(SIGBUS); }}),
                         RowName());

// A child made by fork holds none of its parent's ports: its crash leaves
// them where they are.
TEST_F(PortTest, AForkedChildsCrashLeavesTheParentsPort) {
  const PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  EXPECT_EQ(FolderListing(lockFolder.Path()).size(), 1u);
  int exclusive = -1;
  ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
}

}  // namespace
}  // namespace qm47::test
