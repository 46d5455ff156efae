// "COM1" through the device map, end to end over real ptys: each case runs
// in a child with a mount namespace of its own, where another pty stands
// over /dev/ttyS0, /run/lock is a fresh tmpfs, and /etc an empty one that
// holds only the machine map the case makes; the user's map is in a
// temporary folder that XDG_CONFIG_HOME or HOME names. This machine's real
// port, lock files, /etc and ~/.config are out of reach.

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "child_process.h"
#include "error_output.h"
#include "port_fixture.h"
#include "private_namespace.h"
#include "undiscarded_queue.h"
#include "unique_fd.h"

namespace qm47::test {

using qm47::posix::UniqueFd;

namespace {

namespace fs = std::filesystem;

// Inside a case's child this path leads to the pty ttyS0. In SetUp, which runs in the parent, it
// is still the machine's own node, which is only checked for being there.
constexpr const char* kPortStandIn = "/dev/ttyS0";
constexpr const char* kMachineMap = "/etc/qm47/dosdevices";

// Which of the watched paths anything opened since the watch began.
class OpenWatch {
 public:
  // inotify watches the file a path leads to at this moment, not the path. The watch therefore has
  // to be made after the mounts, links and files of a case, and each path must exist or the
  // constructor throws. Two paths to one file share a watch number, and the later name then
  // replaces the earlier in names_.
  explicit OpenWatch(const std::vector<fs::path>& paths) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!fd_) throw std::runtime_error("inotify_init1");
    for (const auto& path : paths) {
      const int watch = ::inotify_add_watch(fd_.Get(), path.c_str(), IN_OPEN);
      if (watch < 0) throw std::runtime_error("inotify_add_watch " + path.string());
      names_[watch] = path.string();
    }
  }

  // Takes the waiting events off the queue, so a second call would tell only of opens since the
  // first. The descriptor does not block: once the queue is empty, read fails and the loop ends.
  // The set names a path once however often it was opened, in sorted order.
  std::string Opened() const {
    std::set<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    while ((length = ::read(fd_.Get(), buffer, sizeof buffer)) > 0) {
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // The kernel also sends events nobody asked for, such as a queue overflow with watch
        // number -1. Checking the mask first keeps names_.at from throwing on those.
        if ((event->mask & IN_OPEN) != 0) opened.insert(names_.at(event->wd));
        // Events vary in length: one for an entry inside a watched folder carries the entry's name
        // after the fixed part, and len counts those bytes with their padding.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    std::string list;
    for (const auto& name : opened) list += (list.empty() ? "" : " ") + name;
    return list;
  }

 private:
  UniqueFd fd_;
  std::map<int, std::string> names_;
};

// The lock file minicom would look for: the node's name under /dev.
std::string LockFileOf(const std::string& slavePath) {
  // For /dev/pts/7 this gives LCK..pts_7: the slash that remains below /dev becomes an underscore.
  // The path has to begin with /dev/pts/.
  return "LCK..pts_" + slavePath.substr(std::string("/dev/pts/").size());
}

// The target comes first, as in ln -s, and need not exist. An entry already at link makes
// create_symlink throw, so a case that changes a link removes the old one first.
void Link(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

PortHandle OpenCom1() { return PortHandle(OpenLikeTheProgram()); }

// Returns a piece for the caller's report: nothing when the one byte was taken, or ", write
// failed". Cases that expect the failure ignore the result and look at standard error instead.
std::string Sent(const PortHandle& port, const char* byte) {
  DWORD written = 0;
  return WriteFile(port.Get(), byte, 1, &written, nullptr) == TRUE && written == 1 ? "" : ", write failed";
}

// The ptys and the temporary folder are made in the parent, before the fork. The child works with
// them and returns a report as text, since a failed EXPECT inside it would be lost with the
// process. The parent then compares the report and reads what arrived at the ptys, which outlive
// the child.
class MappedPortTest : public ::testing::Test {
 protected:
  // Checked in the parent, before anything is forked, because a mount needs something to be
  // mounted on. A skip in SetUp also keeps the test's body from running.
  void SetUp() override {
    SKIP_UNLESS_PRIVATE_NAMESPACES();
    if (!fs::exists(kPortStandIn)) GTEST_SKIP() << "no /dev/ttyS0 to bind a pty over";
    if (!fs::is_directory("/run/lock")) GTEST_SKIP() << "no /run/lock to mount a tmpfs over";
  }

  // The child's side: the namespace, then body. An empty XDG_CONFIG_HOME
  // and HOME folder, so that only the links a case makes are read.
  std::string InPrivateWorld(const std::function<std::string()>& body) const {
    // The mounts and environment changes belong to the child and vanish with it, so no case has to
    // undo them or can disturb the next.
    return RunInChild([&]() -> std::string {
      qm47::private_port::EnterPrivateMountNamespace();
      qm47::private_port::BindOverPort(ttyS0.SlavePath());
      qm47::private_port::MountLockFolder();
      // This also hides the user and group databases. A case whose expected message names users or
      // groups writes its own with WriteUserDatabase.
      qm47::private_port::MountEmptyFolder("/etc");
      ::setenv("XDG_CONFIG_HOME", XdgConfigHome().c_str(), 1);
      ::setenv("HOME", Home().c_str(), 1);
      return body();
    });
  }

 public:
  // These are public because the case tables' functions receive the fixture from outside. They
  // only compute paths: neither the xdg nor the home folder exists until a case makes it, which is
  // why some cases call create_directories before putting a file there.
  fs::path XdgConfigHome() const { return world.Path() / "xdg"; }
  fs::path UserMap() const { return XdgConfigHome() / "qm47" / "dosdevices"; }
  fs::path Home() const { return world.Path() / "home"; }
  fs::path World() const { return world.Path(); }
  // Returns once the adapter's line is seen stopped.
  void StallAdapter() const { adapter.Stall(); }
  void StallTtyS0() const { ttyS0.Stall(); }

  // /dev/serial/by-id/<name> -> ../../ttyUSB0 -> the adapter, as udev lays
  // them out.
  fs::path ChainToAdapter() const {
    // The second link is relative and is resolved from the folder that holds it:
    // serial/by-id/../../ttyUSB0 is ttyUSB0 directly in the world folder, which leads on to the
    // pty. One call per test is the limit, because Link throws on an entry that exists.
    Link(adapter.SlavePath(), world.Path() / "ttyUSB0");
    Link("../../ttyUSB0", world.Path() / "serial" / "by-id" / "usb-QM47_Adapter-if00");
    return world.Path() / "serial" / "by-id" / "usb-QM47_Adapter-if00";
  }

 protected:
  Pty adapter;
  // A second device for COM1 to move to, used where a test changes the link between two opens.
  Pty other;
  Pty ttyS0;  // bound over /dev/ttyS0: must never see anything
  posix::TemporaryFolder world{"qm47-posix"};
};

// A row of the table: a way to make the map that must lead COM1 to the adapter. The function runs
// in the child, so it may change the environment as well as the files.
struct MappedCase {
  const char* name;
  // Makes the map inside the child; the adapter is what COM1 must reach.
  std::function<void(const MappedPortTest&, const std::string& adapter)> makeMap;
};

class MappedPortOpenTest : public MappedPortTest, public ::testing::WithParamInterface<MappedCase> {
 public:
  void MakeMap() const { GetParam().makeMap(*this, adapter.SlavePath()); }
};

// The child makes the map, opens COM1, looks at the lock folder, sends a byte, closes and looks
// again. Anything unexpected is appended to "opened", so one comparison in the parent checks all
// the steps and shows which of them went wrong.
TEST_P(MappedPortOpenTest, SendsToTheMappedDeviceLockedByItsNodesName) {
  const std::string result = InPrivateWorld([&]() -> std::string {
    MakeMap();
    const OpenWatch portStandIn({kPortStandIn});
    PortHandle port = OpenCom1();
    if (!port.Valid()) return "open failed: " + std::to_string(GetLastError());
    std::string report = "opened";
    const auto locks = FolderListing("/run/lock");
    // The whole listing is compared, so a second lock file fails the test as well, for example one
    // named after the link rather than the node. The PID must be that of this child, which is the
    // process that opened the port.
    if (locks != std::vector<std::string>{LockFileOf(adapter.SlavePath()) + "=" + PidLine(::getpid())}) {
      report += ", lock files:";
      for (const auto& lock : locks) report += " " + lock;
    }
    report += Sent(port, "X");
    // Closed explicitly, so that the removal of the lock file can be checked while the process
    // still lives.
    if (port.Close() != TRUE) report += ", close failed";
    if (!FolderListing("/run/lock").empty()) report += ", lock file left";
    if (const auto opened = portStandIn.Opened(); !opened.empty()) report += ", opened " + opened;
    return report;
  });
  EXPECT_EQ(result, "opened");
  // Read after the child has ended: the parent's pty keeps the byte until then.
  EXPECT_EQ(adapter.ReceiveAll(), "X");
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

INSTANTIATE_TEST_SUITE_P(Maps, MappedPortOpenTest,
                         ::testing::Values(MappedCase{"UserMapUnderXdgConfigHome",
                                                      [](const MappedPortTest& test, const std::string& adapter) {
                                                        Link(adapter, test.UserMap() / "com1");
                                                      }},
                                           MappedCase{"UserMapUnderHome",
                                                      [](const MappedPortTest& test, const std::string& adapter) {
                                                        ::unsetenv("XDG_CONFIG_HOME");
                                                        // With XDG_CONFIG_HOME unset, the folder has to be
                                                        // derived from HOME. The link stands only there, so
                                                        // finding the adapter proves that this path was
                                                        // searched.
                                                        Link(adapter,
                                                             test.Home() / ".config" / "qm47" / "dosdevices" / "com1");
                                                      }},
                                           MappedCase{"MachineMapInEtc",
                                                      [](const MappedPortTest&, const std::string& adapter) {
                                                        // No user map is made in this row, so the machine's
                                                        // map is the one that can answer.
                                                        Link(adapter, fs::path(kMachineMap) / "com1");
                                                      }},
                                           MappedCase{"ChainOfLinksLikeUdevs",
                                                      [](const MappedPortTest& test, const std::string&) {
                                                        // COM1 passes three links here: the map entry, the
                                                        // by-id link and ttyUSB0. The lock file must still
                                                        // bear the name of the pty at the end.
                                                        Link(test.ChainToAdapter(), test.UserMap() / "com1");
                                                      }}),
                         RowName());

// A row of the table: a com1 entry in the user's map that cannot be used, and the error code that
// the open must leave for GetLastError.
struct BrokenCase {
  const char* name;
  // Makes the user's com1 entry inside the child; returns what it leads to
  // when that should not be opened, to watch, or nothing.
  std::function<std::optional<fs::path>(const fs::path& entry, const fs::path& world)> makeEntry;
  DWORD error;
};

class BrokenMapTest : public MappedPortTest, public ::testing::WithParamInterface<BrokenCase> {};

// The machine's map names the adapter and /dev/ttyS0 is there: a fall-back
// to either would open it.
TEST_P(BrokenMapTest, FailsTheOpenOpeningNothingAndFallingBackToNothing) {
  const BrokenCase& row = GetParam();
  const std::string result = InPrivateWorld([&]() -> std::string {
    // This entry works, so an open that gave up on the user's broken entry and went on to the
    // machine's map would succeed and be noticed.
    Link(adapter.SlavePath(), fs::path(kMachineMap) / "com1");
    fs::create_directories(UserMap());
    // The entry is made before the watch starts, because writing a file or attaching a reader to a
    // FIFO opens it and would be reported.
    const auto target = row.makeEntry(UserMap() / "com1", world.Path());
    std::vector<fs::path> watched = {kPortStandIn, adapter.SlavePath()};
    // A target is added only if the row names one: a missing file cannot be watched, and the
    // constructor would throw.
    if (target) watched.push_back(*target);
    const OpenWatch watch(watched);

    PortHandle port = OpenCom1();
    std::string report = port.Valid() ? "opened" : "error " + std::to_string(GetLastError());
    if (const auto opened = watch.Opened(); !opened.empty()) report += ", opened " + opened;
    if (!FolderListing("/run/lock").empty()) report += ", lock file left";
    return report;
  });
  // Equality also rules out the additions: an opened path or a lock file left behind makes the
  // report longer than the bare error.
  EXPECT_EQ(result, "error " + std::to_string(row.error));
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenMapTest,
    ::testing::Values(BrokenCase{"DanglingLink",
                                 [](const fs::path& entry, const fs::path& world) -> std::optional<fs::path> {
                                   // Nothing creates world/ttyUSB0 in this row, so the link leads
                                   // nowhere and there is nothing to watch.
                                   Link(world / "ttyUSB0", entry);
                                   return std::nullopt;
                                 },
                                 ERROR_FILE_NOT_FOUND},
                      // A path through a file is a device that is not there.
                      BrokenCase{"LinkThroughAFile",
                                 [](const fs::path& entry, const fs::path& world) -> std::optional<fs::path> {
                                   PutFile(world / "notes", "not a folder\n");
                                   // Here the lookup fails with ENOTDIR, not ENOENT, because a
                                   // path component is a file. Both have to come out as the same
                                   // Windows error.
                                   Link(world / "notes" / "ttyUSB0", entry);
                                   return world / "notes";
                                 },
                                 ERROR_FILE_NOT_FOUND},
                      BrokenCase{"LinkToARegularFile",
                                 [](const fs::path& entry, const fs::path& world) -> std::optional<fs::path> {
                                   PutFile(world / "notes", "not a device\n");
                                   Link(world / "notes", entry);
                                   // The file is there and could be opened, so it is watched: the
                                   // refusal has to come from what kind of file it is, without
                                   // opening it.
                                   return world / "notes";
                                 },
                                 ERROR_BAD_DEVICE},
                      BrokenCase{"LinkToAFolder",
                                 [](const fs::path& entry, const fs::path& world) -> std::optional<fs::path> {
                                   // The entry lies below world, so the link points back up at a
                                   // folder that contains it. The watch reports opens of world and
                                   // of what is directly in it. The map folder, three levels down
                                   // in xdg/qm47/dosdevices, is not covered, so reading the map
                                   // does not count.
                                   Link(world, entry);
                                   return world;
                                 },
                                 ERROR_BAD_DEVICE},
                      // With a reader on it, opening the FIFO for writing would succeed.
                      BrokenCase{"LinkToAFifoWithAReader",
                                 [](const fs::path& entry, const fs::path& world) -> std::optional<fs::path> {
                                   const fs::path fifo = world / "fifo";
                                   if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                                   // The descriptor is left open on purpose and serves as the
                                   // reader. O_NONBLOCK lets this open return at once though
                                   // nobody is writing yet. It comes before the watch, so it is
                                   // not counted.
                                   static_cast<void>(
                                       ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // the child's end takes it
                                   Link(fifo, entry);
                                   return fifo;
                                 },
                                 ERROR_BAD_DEVICE},
                      BrokenCase{"EntryARegularFileNotALink",
                                 [](const fs::path& entry, const fs::path&) -> std::optional<fs::path> {
                                   // The content looks like a device path, but the entry is no
                                   // link. It must not be read as one, and because the entry
                                   // itself is watched, even looking into it would show.
                                   PutFile(entry, "/dev/ttyUSB0\n");
                                   return entry;
                                 },
                                 ERROR_BAD_DEVICE},
                      // A character device that is no serial line: refused from its
                      // number, before any open (serial_line_test.cpp shows that).
                      BrokenCase{"LinkToADeviceThatIsNoTerminal",
                                 [](const fs::path& entry, const fs::path&) -> std::optional<fs::path> {
                                   Link("/dev/null", entry);
                                   // Not watched: the node is the machine's own, and an open by
                                   // any other process would be reported here too.
                                   return std::nullopt;
                                 },
                                 ERROR_INVALID_FUNCTION}),
    RowName());

// The same name leads in turn to nothing, to the adapter and to the other pty, within one process.
// A map that was read once and remembered would fail at the second or third open. The parent then
// finds X at the adapter and Y at the other pty, so the bytes went where the link pointed at the
// time.
TEST_F(MappedPortTest, IsReadAgainAtEachOpen) {
  const std::string result = InPrivateWorld([&]() -> std::string {
    const fs::path com1 = UserMap() / "com1";
    // ChainToAdapter is not called in this test, so world/ttyUSB0 does not exist and the link
    // dangles.
    Link(world.Path() / "ttyUSB0", com1);
    std::string report;
    {
      // Each open has a block of its own, so the handle is closed before the link changes and the
      // next open begins.
      const PortHandle port = OpenCom1();
      report += port.Valid() ? "opened dangling" : "dangling " + std::to_string(GetLastError());
    }
    // fs::remove takes away the link, not what it points to, and has to come first because
    // create_symlink refuses an existing name.
    fs::remove(com1);
    fs::create_symlink(adapter.SlavePath(), com1);
    {
      const PortHandle port = OpenCom1();
      if (!port.Valid()) return report + ", fixed link failed " + std::to_string(GetLastError());
      report += ", fixed" + Sent(port, "X");
    }
    fs::remove(com1);
    fs::create_symlink(other.SlavePath(), com1);
    {
      const PortHandle port = OpenCom1();
      if (!port.Valid()) return report + ", moved link failed " + std::to_string(GetLastError());
      report += ", moved" + Sent(port, "Y");
    }
    return report;
  });
  EXPECT_EQ(result, "dangling " + std::to_string(ERROR_FILE_NOT_FOUND) + ", fixed, moved");
  EXPECT_EQ(adapter.ReceiveAll(), "X");
  EXPECT_EQ(other.ReceiveAll(), "Y");
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

// A map folder that may be searched but not listed (0711, as an
// administrator may make /etc/qm47/dosdevices) still answers for com1, to a
// user who is not root: root lists any folder.
TEST_F(MappedPortTest, AFolderThatMayBeSearchedButNotListedStillAnswers) {
  const std::string result = InPrivateWorld([&]() -> std::string {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/nonexistent", 1);
    // The user's map is put out of the way above by a HOME that does not exist, so the answer can
    // come only from this link in the machine's folder.
    Link(adapter.SlavePath(), fs::path(kMachineMap) / "com1");
    // Root becomes nobody below and is then judged by the bits for others, so 0711 leaves it
    // search alone. Another user stays the folder's owner and is judged by the owner's bits, so
    // these must lose their read bit too: 0111.
    const bool asRoot = ::geteuid() == 0;
    // The owner's own search-only folder, where the run is not root's.
    fs::permissions(kMachineMap, asRoot ? fs::perms(0711) : fs::perms(0111));
    // The pty's node belongs to the user running the test, so nobody needs the write permission
    // for others. It has to be granted now, while this process is still root.
    if (asRoot && ::chmod(adapter.SlavePath().c_str(), 0666) != 0) return std::string("chmod failed");
    // Capabilities have to go as well as root: a process that is not root may hold them all in its
    // own user namespace, and they would let it list the folder whatever its mode.
    if (auto failed = asRoot ? BecomeNobody() : DropCapabilities(); !failed.empty()) return failed;
    // Checks the premise: if the folder can still be listed, a successful open would prove nothing
    // about search-only folders.
    if (DIR* listing = ::opendir(kMachineMap); listing != nullptr) {
      ::closedir(listing);
      return std::string("the folder could be listed");
    }
    const PortHandle port = OpenCom1();
    if (!port.Valid()) return "open failed: " + std::to_string(GetLastError());
    return "opened" + Sent(port, "X");
  });
  EXPECT_EQ(result, "opened");
  EXPECT_EQ(adapter.ReceiveAll(), "X");
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

// picocom, with a terminal of its own, on the node: it either takes the
// port (its flock) or gives up at once. A holder's exclusive mode keeps it
// out unless it runs as root, which then finds the flock.
std::string PicocomOn(const std::string& node) {
  // Picocom gets a pty as its terminal, and what it prints there is read back to tell a refusal
  // from another failure. It is killed and reaped on return, so a port it took is free again for
  // the caller's next step.
  const Pty terminal{Pty::Line::AsMade};
  ChildProcess picocom = ChildProcess::Spawn({"picocom", "--quiet", "--noreset", node}, terminal.SlaveFd());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // Looked at before Running, which reaps an ended child and forgets its PID. The function
    // returns at once after that, so a PID of -1 is never asked about here.
    if (HoldsFlock(picocom.Pid())) return "picocom took it";
    if (!picocom.Running()) {
      const std::string said = terminal.ReceiveAll();
      // The first text is the flock refusal, which root meets because exclusive mode does not stop
      // it. The second is the failed open that other users get. Any other end is returned with its
      // words. If picocom cannot be executed at all, the child leaves with 127 and the report is
      // "picocom ended: " with nothing after it.
      const bool refused = said.find("cannot lock " + node) != std::string::npos ||
                           said.find("cannot open " + node + ": Device or resource busy") != std::string::npos;
      return refused ? "picocom found it locked" : "picocom ended: " + said;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "picocom neither ended nor took it";
}

// Programs that know the adapter by its own name, not by the links: while
// COM1 is open through the map they find it held, and while they hold it
// COM1 is refused.
TEST_F(MappedPortTest, PeersLockingTheNodeByItsOwnNameSeeItHeld) {
  const std::string node = adapter.SlavePath();
  const std::string result = InPrivateWorld([&]() -> std::string {
    Link(ChainToAdapter(), UserMap() / "com1");
    std::string report;
    {
      const PortHandle port = OpenCom1();
      if (!port.Valid()) return "open failed: " + std::to_string(GetLastError());
      report += PicocomOn(node);
      // Tried from another process, so that the PID in the lock file is not that of the one
      // asking. It is given the pty's own path, as a program that knows nothing of the map would
      // use it.
      report += ", " + RunInChild([&] {
                  const auto attempt = qm47::winfile::posix::UucpLockFile::Take("/run/lock", node);
                  return std::string(attempt.heldByAnother ? "lock file held" : "lock file free");
                });
    }
    // The port was closed at the end of the block, so picocom must now get it. This also shows
    // that the earlier refusal came from the open port and not from the setup.
    report += ", closed: " + PicocomOn(node);

    // The lock file needs the PID of a living process, or it would be a stale one. The child stays
    // alive until this function returns, which is after the open below.
    const ChildProcess minicomLike = ChildProcess::Sleeping();
    PutFile(fs::path("/run/lock") / LockFileOf(node), PidLine(minicomLike.Pid()));
    const PortHandle refused = OpenCom1();
    report +=
        refused.Valid() ? ", opened beside a lock file" : ", beside a lock file " + std::to_string(GetLastError());
    return report;
  });
  // The steps are joined in order into one text, so a mismatch shows which peer saw what.
  EXPECT_EQ(result, "picocom found it locked, lock file held, closed: picocom took it, beside a lock file " +
                        std::to_string(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

// CreateFileA takes only what the program asks for, and refuses anything
// else before the map is read: nothing is opened, locked or reported.
struct ArgumentsCase {
  // Free text with spaces and punctuation; the function at the end of the table turns it into a
  // valid test name.
  const char* name;
  DWORD desiredAccess;
  DWORD shareMode;
  // This flag and templateFile choose between a null pointer and one that is not null. What it
  // points to plays no part in the row.
  bool securityAttributes;
  DWORD creationDisposition;
  DWORD flagsAndAttributes;
  bool templateFile;
  DWORD error;  // ERROR_SUCCESS: opens
};

class OpenArgumentsTest : public MappedPortTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(OpenArgumentsTest, OpensOnlyWithWhatTheProgramAsksFor) {
  const ArgumentsCase& row = GetParam();
  const std::string result = InPrivateWorld([&]() -> std::string {
    Link(adapter.SlavePath(), UserMap() / "com1");
    // The map's folder is watched too, so listing it for a refused call would be noticed. Link has
    // already made it, as a watch needs an existing path.
    const OpenWatch watch({kPortStandIn, adapter.SlavePath(), UserMap()});
    // It only lends its address, for the two arguments that take a pointer.
    char stand_in = 0;
    const ErrorOutputCapture errors;
    PortHandle port(CreateFileA("COM1", row.desiredAccess, row.shareMode,
                                row.securityAttributes ? reinterpret_cast<LPSECURITY_ATTRIBUTES>(&stand_in) : nullptr,
                                row.creationDisposition, row.flagsAndAttributes,
                                row.templateFile ? &stand_in : nullptr));
    // Taken straight after the call, before the checks below make calls of their own.
    const DWORD error = GetLastError();
    // Rows that open stop here: a successful open does touch the adapter, make a lock file and
    // write a line, so the checks below apply to refusals only.
    if (port.Valid()) return std::string("opened");
    std::string report = "error " + std::to_string(error);
    if (const auto opened = watch.Opened(); !opened.empty()) report += ", opened " + opened;
    if (!FolderListing("/run/lock").empty()) report += ", lock file left";
    // A refused call must be silent as well: the message line belongs to opens that got as far as
    // looking for the device.
    if (const std::string said = errors.Text(); !said.empty()) report += ", said " + said;
    return report;
  });
  EXPECT_EQ(result, row.error == ERROR_SUCCESS ? "opened" : "error " + std::to_string(row.error));
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

// The first two rows are the calls that must succeed. Each row after them changes a single
// argument of the first, so a failure points at that argument. Dispositions that Windows defines,
// 1 to 5, are refused as unsupported, while 0 and 6 lie outside that range and are invalid
// parameters.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OpenArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"the program's own", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_SUCCESS},
        ArgumentsCase{"no attributes at all", GENERIC_WRITE, 0, false, OPEN_EXISTING, 0, false, ERROR_SUCCESS},
        ArgumentsCase{"read access", GENERIC_READ, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"read and write", GENERIC_READ | GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"no access", 0, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"shared reading", GENERIC_WRITE, FILE_SHARE_READ, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"shared writing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"security attributes", GENERIC_WRITE, 0, true, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"create new", GENERIC_WRITE, 0, false, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"create always", GENERIC_WRITE, 0, false, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"open always", GENERIC_WRITE, 0, false, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"truncate", GENERIC_WRITE, 0, false, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"no disposition", GENERIC_WRITE, 0, false, 0, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_INVALID_PARAMETER},
        ArgumentsCase{"unknown disposition", GENERIC_WRITE, 0, false, 6, FILE_ATTRIBUTE_NORMAL, false,
                      ERROR_INVALID_PARAMETER},
        ArgumentsCase{"overlapped", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"read-only attribute", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, false,
                      ERROR_NOT_SUPPORTED},
        ArgumentsCase{"template file", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, true,
                      ERROR_NOT_SUPPORTED}),
    [](const auto& row) {
      // GoogleTest allows only letters, digits and underscores in these names. "the program's own"
      // becomes "the_program_s_own", and "read-only attribute" becomes "read_only_attribute". Two
      // rows must not end up with the same name.
      std::string name = row.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      std::replace(name.begin(), name.end(), '\'', '_');
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// The line each open and each failed send leaves on standard error, from
// the real paths: what COM1 resolved to and from where, and why it failed.
struct LineCase {
  // A row of the table. Its function both acts and states the expected text, because PIDs, pty
  // names and folders are known only once the child runs.
  const char* name;
  // Inside the child: sets the world up, does what the user does (opening
  // COM1 and perhaps sending), and returns the line expected, without the
  // program's name.
  std::function<std::string(const MappedPortTest&, const std::string& adapter)> act;
  // What only root can set up for the row, when that is so.
  const char* needsRoot = nullptr;
};

class ReportedLineTest : public MappedPortTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReportedLineTest, NamesTheDeviceWhereFromAndWhy) {
  // Decided in the parent by its real situation, before the child enters a namespace where its
  // user ID may look different.
  if (GetParam().needsRoot != nullptr && ::geteuid() != 0) GTEST_SKIP() << "needs root: " << GetParam().needsRoot;
  const std::string result = InPrivateWorld([&]() -> std::string {
    std::string expected;
    std::string said;
    {
      const ErrorOutputCapture errors;
      // When the setup fails, act returns what went wrong instead of an expected line. That text
      // then fails the comparison and appears under "wanted:". The handles act opened are closed
      // when it returns, so anything written on closing is captured too.
      expected = GetParam().act(*this, adapter.SlavePath());
      said = errors.Text();
    }
    // The prefix is added once, for the first line. Cases that send expect two lines, and they add
    // the newline and the program's name for the second themselves.
    const std::string wanted = std::string(program_invocation_short_name) + ": " + expected + "\n";
    return said == wanted ? "as expected" : "said:\n" + said + "wanted:\n" + wanted;
  });
  EXPECT_EQ(result, "as expected");
  EXPECT_EQ(ttyS0.ReceiveAll(), "");
}

// Fits only cases that leave XDG_CONFIG_HOME as InPrivateWorld set it. Those that unset or change
// it spell out the folder that is searched instead.
std::string DefaultSource(const MappedPortTest& test) {
  return "the default /dev/ttyS0, no link com1 in " + test.UserMap().string() + " or /etc/qm47/dosdevices";
}

// /proc/consoles, in the case's namespace, naming node as the system
// console by its number; an empty string, or what went wrong.
std::string ListAsTheSystemConsole(const MappedPortTest& test, const fs::path& node) {
  struct stat status{};
  if (::stat(node.c_str(), &status) != 0) return "cannot stat " + node.string();
  fs::create_directories(test.Home());
  const fs::path consoles = test.Home() / "consoles";
  // The line says ttyS0 but carries the number of the pty that stands there. With /dev/pts/3 bound
  // over the port, that is 136:3. The console is thus recognised by its number, as the pty would
  // never match the real port's 4:64.
  PutFile(consoles, "ttyS0                -W- (EC p a)    " + std::to_string(major(status.st_rdev)) + ":" +
                        std::to_string(minor(status.st_rdev)) + "\n");
  // Files in /proc cannot be replaced, so a prepared file is bound over this one. Like the other
  // mounts, it exists only in the child's namespace.
  if (::mount(consoles.c_str(), "/proc/consoles", nullptr, MS_BIND, nullptr) != 0) {
    return std::string("cannot bind over /proc/consoles: ") + std::strerror(errno);
  }
  return {};
}

constexpr const char* kTtyS0IsTheConsole =
    "/dev/ttyS0 is the system console (/proc/consoles), which the kernel writes its messages to";

// The open's own line is not the point of a case that sends: it goes first.
std::string OpenedLineOf(const std::string& node, const fs::path& entry) {
  return "COM1 is " + node + " (map entry " + entry.string() + ")";
}

// The ${...} part is meant literally: it is shell notation for the user to paste, so the program
// must print it unexpanded.
constexpr const char* kMapAdvice =
    "for a USB adapter, link com1 to it in ${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)";

// A serial port's number (4:64 and on) that no driver has here.
std::optional<dev_t> NumberOfNoDriver() {
  // Searches downwards, because the low numbers, beginning with ttyS0 at 64, are the likeliest to
  // have a driver. A number counts as free when /sys/dev/char has no entry for it. If all are
  // taken the loop stops at 63, and the caller gets nullopt.
  for (unsigned minorNumber = 255; minorNumber >= 64; --minorNumber) {
    if (!fs::exists("/sys/dev/char/4:" + std::to_string(minorNumber))) return makedev(4, minorNumber);
  }
  return std::nullopt;
}

// These numbers have to agree with the group lines the cases pass, such as "dialout:x:20:": the
// node and the process carry numbers, and the message gets its names from the database.
constexpr gid_t kRootGroup = 0;
constexpr gid_t kUucp = 10;
constexpr gid_t kDialout = 20;

// The namespace's own user and group databases, in its empty /etc: root,
// nobody, and the group lines given.
void WriteUserDatabase(const std::string& groupLines) {
  // 65534 is the ID that BecomeNobody switches to. groupLines is inserted as it is, so each line
  // in it has to end with a newline.
  PutFile("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n");
  PutFile("/etc/group", "root:x:0:\n" + groupLines + "nogroup:x:65534:\n");
}

// COM1 opened by default, as nobody with the groups given, with /dev/ttyS0
// root's with the mode and group given; an empty string, or what went wrong.
std::string OpenPortAsNobody(mode_t mode, gid_t group, const std::string& groupLines,
                             const std::vector<gid_t>& groups) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/nonexistent", 1);
  WriteUserDatabase(groupLines);
  // This changes the pty bound over the path, not the machine's port. It and the database have to
  // come before BecomeNobody, since nobody may do neither.
  if (::chown("/dev/ttyS0", 0, group) != 0 || ::chmod("/dev/ttyS0", mode) != 0) return "chown or chmod failed";
  if (auto failed = BecomeNobody(groups); !failed.empty()) return failed;
  const PortHandle port = OpenCom1();
  // Success is the wrong outcome here: the callers return a text that is not empty as it stands,
  // and the comparison then shows "opened" as what was wanted.
  return port.Valid() ? "opened" : "";
}

// An access control list on path that gives its owning group nothing while
// its mask, which the mode's group bits show, still reads rw-: the owner rw,
// the others nothing. An empty string, or what went wrong.
std::string KeepTheGroupOut(const fs::path& path) {
  // Mirrors an entry of the attribute's binary form: 2 + 2 + 4 bytes without padding. With the
  // 4-byte version in front, the four entries make 36 bytes.
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  // Used for entries that stand for a class, such as the owner, and not for one user or group
  // named by its ID.
  constexpr std::uint32_t kNoId = 0xffffffff;
  constexpr std::uint32_t kVersion = 2;
  // ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_MASK, ACL_OTHER, as the kernel reads them.
  const Entry entries[] = {{0x01, 06, kNoId}, {0x04, 0, kNoId}, {0x10, 06, kNoId}, {0x20, 0, kNoId}};
  std::string value(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  if (::setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) != 0) {
    return std::string("setxattr system.posix_acl_access: ") + std::strerror(errno);
  }
  return {};
}

// The beginning shared by the cases that use OpenPortAsNobody, where HOME is /nonexistent and no
// map exists. The reason and the advice follow it.
constexpr const char* kDeniedAsNobody =
    "cannot open COM1, which is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
    "/nonexistent/.config/qm47/dosdevices or /etc/qm47/dosdevices): permission denied: ";

INSTANTIATE_TEST_SUITE_P(
    Lines, ReportedLineTest,
    ::testing::Values(
        LineCase{"OpenedThroughAnUpperCaseEntry",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   // The link is found although its name is in capitals, and the line has to show
                   // the entry as it is spelled in the folder.
                   Link(adapter, test.UserMap() / "COM1");
                   const PortHandle port = OpenCom1();
                   return OpenedLineOf(adapter, test.UserMap() / "COM1");
                 }},
        LineCase{"OpenedByDefault",
                 [](const MappedPortTest& test, const std::string&) {
                   const PortHandle port = OpenCom1();
                   return "COM1 is /dev/ttyS0 (" + DefaultSource(test) + ")";
                 }},
        // A relative XDG_CONFIG_HOME is no folder to look in: the line names
        // the one that was searched.
        LineCase{"RelativeXdgConfigHomeNamesTheFolderSearched",
                 [](const MappedPortTest& test, const std::string&) {
                   ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
                   // The relative value is set but must be passed over, so the search goes to
                   // .config under HOME, and that is the folder the line names.
                   const PortHandle port = OpenCom1();
                   return "COM1 is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in " +
                          (test.Home() / ".config" / "qm47" / "dosdevices").string() + " or /etc/qm47/dosdevices)";
                 }},
        // This machine's kernel may write its messages to the very line that
        // COM1 is (booted with console=ttyS0): it is opened all the same, and
        // the line says so, on success and failure alike.
        LineCase{"OpenedTheSystemConsole",
                 [](const MappedPortTest& test, const std::string&) {
                   // Has to stand before the open, which looks at the list to decide whether to
                   // add the remark. A setup error is returned in place of the expected line.
                   if (auto failed = ListAsTheSystemConsole(test, "/dev/ttyS0"); !failed.empty()) return failed;
                   const PortHandle port = OpenCom1();
                   return "COM1 is /dev/ttyS0 (" + DefaultSource(test) + "); " + kTtyS0IsTheConsole;
                 }},
        LineCase{"SendToAStalledSystemConsole",
                 [](const MappedPortTest& test, const std::string&) {
                   if (auto failed = ListAsTheSystemConsole(test, "/dev/ttyS0"); !failed.empty()) return failed;
                   test.StallTtyS0();
                   const PortHandle port = OpenCom1();
                   // The result is ignored, since the failure is expected and its message is what
                   // counts. The parent's check that ttyS0 received nothing applies here too, so
                   // the stalled byte must not arrive later.
                   static_cast<void>(Sent(port, "X"));
                   return "COM1 is /dev/ttyS0 (" + DefaultSource(test) + "); " + kTtyS0IsTheConsole + "\n" +
                          std::string(program_invocation_short_name) +
                          ": cannot send to COM1 (/dev/ttyS0): the bytes did not leave within 2 seconds: the device "
                          "is holding the line (flow control), or is switched off; " +
                          kTtyS0IsTheConsole;
                 }},
        LineCase{"RefusedTheSystemConsole",
                 [](const MappedPortTest& test, const std::string&) {
                   if (auto failed = ListAsTheSystemConsole(test, "/dev/ttyS0"); !failed.empty()) return failed;
                   const ChildProcess minicomLike = ChildProcess::Sleeping();
                   // Named ttyS0 and not after a pty, because COM1 is the default device here and
                   // its node under /dev has that name.
                   PutFile("/run/lock/LCK..ttyS0", PidLine(minicomLike.Pid()));
                   // The sleeping child is a fork that never executes another program, so its name
                   // is the test program's own. The file's content ends in a newline, which the
                   // substr below cuts off.
                   const std::string program = FileContent("/proc/" + std::to_string(minicomLike.Pid()) + "/comm");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1, which is /dev/ttyS0 (" + DefaultSource(test) + "): in use by PID " +
                          std::to_string(minicomLike.Pid()) + " (" + program.substr(0, program.size() - 1) +
                          "), whose lock file /run/lock/LCK..ttyS0 holds it; end that program or close its "
                          "connection, then try again; " +
                          kTtyS0IsTheConsole;
                 }},
        LineCase{"EntriesDifferingInCaseDisagree",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   Link(adapter, test.UserMap() / "com1");
                   Link(test.ChainToAdapter(), test.UserMap() / "Com1");  // the same device: no quarrel
                   // Of the three spellings, com1 and Com1 reach the adapter by different links
                   // and so agree. Only this one leads elsewhere, and the message must name it
                   // beside com1, not Com1.
                   Link("/dev/ttyS0", test.UserMap() / "COM1");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1 (map entry " + (test.UserMap() / "com1").string() + "): it and " +
                          (test.UserMap() / "COM1").string() +
                          " differ only in case and lead to different devices; remove one";
                 }},
        LineCase{"LinkTargetMissing",
                 [](const MappedPortTest& test, const std::string&) {
                   Link("/dev/serial/by-id/usb-QM47_Unplugged-if00", test.UserMap() / "com1");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1 (map entry " + (test.UserMap() / "com1").string() +
                          "): the link's target /dev/serial/by-id/usb-QM47_Unplugged-if00 does not exist: the "
                          "adapter is unplugged, or the link names the wrong device";
                 }},
        // Written with a slash after the device, or through a file: the
        // chain meets a file where a folder should be.
        LineCase{"LinkTargetBelowADevice",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   // The slash asks for a folder where the device is, so the lookup fails. The
                   // message repeats the target as the link has it, slash included.
                   Link(adapter + "/", test.UserMap() / "com1");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1 (map entry " + (test.UserMap() / "com1").string() +
                          "): the link's target " + adapter +
                          "/ does not exist: the adapter is unplugged, or the link names the wrong device";
                 }},
        LineCase{"LinkTargetThroughAFile",
                 [](const MappedPortTest& test, const std::string&) {
                   // The home folder is not there until a case makes it, and the file cannot be
                   // put into it before that.
                   fs::create_directories(test.Home());
                   PutFile(test.Home() / "notes", "not a folder\n");
                   Link(test.Home() / "notes" / "ttyUSB0", test.UserMap() / "com1");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1 (map entry " + (test.UserMap() / "com1").string() +
                          "): the link's target " + (test.Home() / "notes" / "ttyUSB0").string() +
                          " does not exist: the adapter is unplugged, or the link names the wrong device";
                 }},
        LineCase{"NotASerialLineButTheNullDevice",
                 [](const MappedPortTest& test, const std::string&) {
                   // The link works and the device exists, so the line can say which device COM1
                   // is and, by its number 1:3, what it is instead of a serial line.
                   Link("/dev/null", test.UserMap() / "com1");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1, which is /dev/null (map entry " + (test.UserMap() / "com1").string() +
                          "): not a serial line: /dev/null is the null device here (1:3); " + kMapAdvice;
                 }},
        // A node made for a port whose driver is not loaded, or of no port.
        LineCase{"NotASerialLineButANodeOfNoDriver",
                 [](const MappedPortTest& test, const std::string&) {
                   // The node bears a serial port's name and a number from the serial range, so
                   // neither gives it away: the message has to come from there being no driver for
                   // that number.
                   const auto number = NumberOfNoDriver();
                   if (!number) return std::string("every tty number has a driver here");
                   fs::create_directories(test.Home());
                   const fs::path node = test.Home() / "ttyS1";
                   if (::mknod(node.c_str(), S_IFCHR | 0600, *number) != 0) return std::string("mknod failed");
                   Link(node, test.UserMap() / "com1");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1, which is " + node.string() + " (map entry " +
                          (test.UserMap() / "com1").string() + "): not a serial line: " + node.string() +
                          " is a character device of no driver here (4:" + std::to_string(minor(*number)) + "); " +
                          kMapAdvice;
                 },
                 "making a device node (mknod)"},
        LineCase{"HeldByPicocom",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   Link(adapter, test.UserMap() / "com1");
                   const Pty terminal{Pty::Line::AsMade};
                   ChildProcess picocom =
                       ChildProcess::Spawn({"picocom", "--quiet", "--noreset", adapter}, terminal.SlaveFd());
                   // Waits until picocom really holds the port, or else the open below could win
                   // the race. If picocom ends instead, its PID becomes -1 and the expected line
                   // cannot match.
                   while (!HoldsFlock(picocom.Pid()) && picocom.Running()) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                   }
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1, which is " + adapter + " (map entry " +
                          (test.UserMap() / "com1").string() + "): in use by PID " + std::to_string(picocom.Pid()) +
                          " (picocom), which holds its lock (flock); end that program or close its connection, then "
                          "try again";
                 }},
        LineCase{"HeldByALockFile",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   Link(adapter, test.UserMap() / "com1");
                   const ChildProcess minicomLike = ChildProcess::Sleeping();
                   // Named after the pty the link leads to, not after the map entry, as a program
                   // that knows the device by its own name would do it.
                   const fs::path lockFile = fs::path("/run/lock") / LockFileOf(adapter);
                   PutFile(lockFile, PidLine(minicomLike.Pid()));
                   const std::string program = FileContent("/proc/" + std::to_string(minicomLike.Pid()) + "/comm");
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1, which is " + adapter + " (map entry " +
                          (test.UserMap() / "com1").string() + "): in use by PID " + std::to_string(minicomLike.Pid()) +
                          " (" + program.substr(0, program.size() - 1) + "), whose lock file " + lockFile.string() +
                          " holds it; end that program or close its connection, then try again";
                 }},
        LineCase{"PermissionDeniedByANodeOfNoGroup",
                 [](const MappedPortTest&, const std::string&) {
                   // Mode 0600 gives a group nothing, although a dialout group exists. The advice
                   // must therefore not be to join a group.
                   if (auto failed = OpenPortAsNobody(0600, kRootGroup, "dialout:x:20:\n", {}); !failed.empty()) {
                     return failed;
                   }
                   return kDeniedAsNobody + std::string(
                                                "/dev/ttyS0 is crw------- root root, which no group may write "
                                                "to: only root may open it, so joining a group does not help; "
                                                "for a USB adapter, link com1 to it in "
                                                "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see "
                                                "/dev/serial/by-id)");
                 },
                 "opening as nobody, a user without the device's permission"},
        LineCase{"PermissionDeniedByANodeOfNoGroupWithTheUserInItsGroup",
                 [](const MappedPortTest&, const std::string&) {
                   // The user is a member of the device's group, both in the database and in the
                   // running process. The mode still gives the group nothing, so the answer has to
                   // stay the same as for a stranger.
                   if (auto failed = OpenPortAsNobody(0600, kDialout, "dialout:x:20:nobody\n", {kDialout});
                       !failed.empty()) {
                     return failed;
                   }
                   return kDeniedAsNobody + std::string(
                                                "/dev/ttyS0 is crw------- root dialout, which no group may "
                                                "write to: only root may open it, so joining a group does not "
                                                "help; for a USB adapter, link com1 to it in "
                                                "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see "
                                                "/dev/serial/by-id)");
                 },
                 "opening as nobody, a user without the device's permission"},
        LineCase{"PermissionDeniedOutsideTheDevicesGroup",
                 [](const MappedPortTest&, const std::string&) {
                   // The user is in dialout but the node belongs to uucp: the message must name
                   // the group of the node, not the usual one for serial ports.
                   if (auto failed = OpenPortAsNobody(0660, kUucp, "uucp:x:10:\ndialout:x:20:nobody\n", {kDialout});
                       !failed.empty()) {
                     return failed;
                   }
                   return kDeniedAsNobody + std::string(
                                                "/dev/ttyS0 is crw-rw---- root uucp, for the group uucp, which "
                                                "you are not in: join it (sudo usermod -aG uucp $USER), then "
                                                "log out and in again");
                 },
                 "opening as nobody, a user without the device's permission"},
        LineCase{"PermissionDeniedJoinedButNotLoggedInAgain",
                 [](const MappedPortTest&, const std::string&) {
                   // The database lists nobody in dialout, but the process is given no groups,
                   // like a session that began before the user was added. The difference between
                   // the two is what the message rests on.
                   if (auto failed = OpenPortAsNobody(0660, kDialout, "dialout:x:20:nobody\n", {}); !failed.empty()) {
                     return failed;
                   }
                   return kDeniedAsNobody + std::string(
                                                "/dev/ttyS0 is crw-rw---- root dialout, for the group dialout, "
                                                "which you have joined, but only from your next login: log out "
                                                "and in again");
                 },
                 "opening as nobody, a user without the device's permission"},
        // The mode lets the group in, but an access control list keeps its
        // members out: joining or logging in again would not help.
        LineCase{"PermissionDeniedThoughInTheGroup",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   ::unsetenv("XDG_CONFIG_HOME");
                   ::setenv("HOME", "/nonexistent", 1);
                   WriteUserDatabase("dialout:x:20:nobody\n");
                   fs::permissions(test.World(), fs::perms(0711));  // for nobody to reach the node
                   fs::create_directories(test.Home());
                   qm47::private_port::MountEmptyFolder(test.Home());  // a file system with access control lists
                   const fs::path node = test.Home() / "ttyACM0";
                   struct stat device{};
                   // The new node has the adapter pty's number, so it is a genuine terminal and
                   // the refusal can come only from its permissions. The umask may cut the mode
                   // given here, but setting the list afterwards sets the mode's bits anew, with
                   // rw for the group from the mask.
                   if (::stat(adapter.c_str(), &device) != 0 ||
                       ::mknod(node.c_str(), S_IFCHR | 0660, device.st_rdev) != 0 ||
                       ::chown(node.c_str(), 0, kDialout) != 0) {
                     return std::string("cannot make the node");
                   }
                   if (auto failed = KeepTheGroupOut(node); !failed.empty()) return failed;
                   // Goes into the machine's map because the user's folder is under /nonexistent
                   // in this case.
                   Link(node, fs::path(kMachineMap) / "com1");
                   // Comes last, since mounting, making the node and writing the map all need
                   // root. The process does get the node's group, so that only the access control
                   // list stands in its way.
                   if (auto failed = BecomeNobody({kDialout}); !failed.empty()) return failed;
                   const PortHandle port = OpenCom1();
                   return "cannot open COM1, which is " + node.string() + " (map entry " + kMachineMap +
                          "/com1): permission denied: " + node.string() +
                          " is crw-rw---- root dialout, and this program has the group dialout: something else "
                          "refuses it (an access control list, or a security module)";
                 },
                 "making a device node (mknod) and opening it as nobody"},
        // Refused by another's exclusive mode, whose holder's descriptors
        // an ordinary user may not read.
        LineCase{"HeldInExclusiveModeByAnotherUser",
                 [](const MappedPortTest&, const std::string&) {
                   ::unsetenv("XDG_CONFIG_HOME");
                   ::setenv("HOME", "/nonexistent", 1);
                   // Prepared returns only once the function has run, so exclusive mode is already
                   // on when the open is tried. From then on an open by an ordinary user fails as
                   // busy.
                   const ChildProcess holder = ChildProcess::Prepared([] {
                     const int fd = ::open("/dev/ttyS0", O_WRONLY | O_NOCTTY | O_NONBLOCK);  // kept till it ends
                     if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0)
                       return std::string("exclusive mode: ") + std::strerror(errno);
                     return std::string();
                   });
                   if (::chmod("/dev/ttyS0", 0666) != 0) return std::string("chmod failed");
                   // In a child of its own, so that the holder, root's, can still be ended here.
                   const std::string refused = RunInChild([] {
                     // This child returns only setup errors. The outcome of its open is not looked
                     // at here, because the line it leaves on standard error is what the case
                     // compares.
                     if (auto failed = BecomeNobody(); !failed.empty()) return failed;
                     const PortHandle port = OpenCom1();
                     return std::string();
                   });
                   if (!refused.empty()) return refused;
                   return std::string(
                       "cannot open COM1, which is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
                       "/nonexistent/.config/qm47/dosdevices or /etc/qm47/dosdevices): in use by another program, "
                       "which could not be told (another user's?); end that program or close its connection, then "
                       "try again");
                 },
                 "opening as nobody, beside a holder of another user"},
        LineCase{"NoLockFileCouldBeMade",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   Link(adapter, test.UserMap() / "com1");
                   // Makes the child's own tmpfs read-only. The open must still succeed, and the
                   // line has to say that one of its protections is missing.
                   if (::mount(nullptr, "/run/lock", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                     return std::string("remount failed");
                   }
                   const PortHandle port = OpenCom1();
                   return OpenedLineOf(adapter, test.UserMap() / "com1") +
                          "; no lock file was made in /run/lock (Read-only file system), so only flock and exclusive "
                          "mode keep other programs off it";
                 }},
        // Root's stale lock file in the sticky /run/lock: a user may read it,
        // but not remove it to put one of theirs in its place.
        LineCase{"StaleLockFileOfRootsReadAsNobody",
                 [](const MappedPortTest&, const std::string&) {
                   ::unsetenv("XDG_CONFIG_HOME");
                   ::setenv("HOME", "/nonexistent", 1);
                   WriteUserDatabase("");
                   // Written while still root, so the file is root's, and with the PID of a
                   // process that has ended, so it is stale.
                   PutFile("/run/lock/LCK..ttyS0", PidLine(DeadPid()));
                   // Lets nobody open the device itself, so that the lock file is the one thing
                   // left to report.
                   if (::chmod("/dev/ttyS0", 0666) != 0) return std::string("chmod failed");
                   if (auto failed = BecomeNobody(); !failed.empty()) return failed;
                   const PortHandle port = OpenCom1();
                   return std::string(
                       "COM1 is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
                       "/nonexistent/.config/qm47/dosdevices or /etc/qm47/dosdevices); no lock file was made in "
                       "/run/lock: the stale /run/lock/LCK..ttyS0 is root's, and only root may remove it (sudo rm "
                       "/run/lock/LCK..ttyS0), so until then only flock and exclusive mode keep other programs off "
                       "it");
                 },
                 "a lock file of root's, read as nobody"},
        // A driver that keeps what it could not send (cdc_acm before Linux
        // 6.6): the user is told that it may still go out.
        LineCase{"SendToAStalledLineWhoseDriverKeepsTheByte",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   Link(adapter, test.UserMap() / "com1");
                   test.StallAdapter();
                   const PortHandle port = OpenCom1();
                   struct stat device{};
                   if (::stat(adapter.c_str(), &device) != 0) return std::string("cannot stat the adapter");
                   constexpr int kOneUsbRequest = 1280;  // what cdc_acm reports for a byte it holds
                   // Set up for the adapter's device number before the send and kept until the
                   // case returns. This object is what sets the row apart from SendToAStalledLine
                   // below, and it accounts for the added words about bytes that may still go out.
                   const UndiscardedQueue keeper(device.st_rdev, kOneUsbRequest);
                   static_cast<void>(Sent(port, "X"));
                   return OpenedLineOf(adapter, test.UserMap() / "com1") + "\n" +
                          std::string(program_invocation_short_name) + ": cannot send to COM1 (" + adapter +
                          "): the bytes did not leave within 2 seconds: the device is holding the line (flow "
                          "control), or is switched off; the driver could not take them back: they may still go out "
                          "if the device resumes, unless the connection is closed first (buCloseConnection), which "
                          "discards them";
                 }},
        LineCase{"SendToAStalledLine",
                 [](const MappedPortTest& test, const std::string& adapter) {
                   Link(adapter, test.UserMap() / "com1");
                   // The line is stalled before the open, so the byte has no chance to leave. The
                   // open still succeeds and writes its line, and the send then adds the second
                   // one.
                   test.StallAdapter();
                   const PortHandle port = OpenCom1();
                   static_cast<void>(Sent(port, "X"));
                   return OpenedLineOf(adapter, test.UserMap() / "com1") + "\n" +
                          std::string(program_invocation_short_name) + ": cannot send to COM1 (" + adapter +
                          "): the bytes did not leave within 2 seconds: the device is holding the line (flow "
                          "control), or is switched off";
                 }}),
    RowName());

}  // namespace
}  // namespace qm47::test
