// Which device node each port resolves to through the device map, in a
// world of the test's own: the user's and the machine's map folders, and
// the folder where ttyS0 and ttyS1 are, all in a temporary folder, with ptys
// as the devices. Nothing is opened here; device_map_port_test.cpp opens.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <winfile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device_map.h"
#include "port_fixture.h"
#include "pty.h"
#include "test_files.h"
#include "win32_error.h"

namespace qm47::test {

using qm47::winfile::posix::DeviceLookup;
using qm47::winfile::posix::DeviceLookupFault;

namespace {

namespace fs = std::filesystem;

// How each variable is set for a row.
// ThroughAFile: its qm47 is a regular file, so that the map's path runs
// through a file (ENOTDIR), which is no map at all. MapIs...: the map's
// own path, qm47/dosdevices, is there but no folder.
enum class Xdg {
  // XDG_CONFIG_HOME is removed from the environment, which differs from Empty, where it is present
  // without a value. The rows expect both to lead to the folder under HOME.
  Unset,
  Empty,
  // The value names a real folder below the working folder, with a map in it, so a lookup that
  // took it as it stands would find an entry. The rows expect it to be passed over for HOME.
  Relative,
  Absolute,
  // The folder XDG_CONFIG_HOME names is a link to itself, so going through it towards
  // qm47/dosdevices fails with ELOOP. That counts as a map that could not be read, not as one that
  // is absent.
  LoopingLink,
  ThroughAFile,
  MapIsALinkToTheAdapter,
  // A link that leads nowhere sits at the map's own path. The rows keep this apart from a path
  // with nothing there: it stops the lookup with ERROR_BAD_DEVICE instead of letting the next map
  // answer.
  MapIsALinkToAnUnpluggedAdapter,
  MapIsAFifo,
  MapIsAFile,
};
// HOME counts only when XDG_CONFIG_HOME gives no absolute folder. In the row
// XdgSetWithoutLinkMeansNoUserMap the entry under HOME is ignored and COM1 ends at ttyS0.
enum class Home { Unset, Relative, Absolute };

// Where a row puts an entry. RelativeXdg is where a relative
// XDG_CONFIG_HOME would lead if it were taken relative to the working
// folder: a trap, never to be read.
enum class Place { Xdg, Home, RelativeXdg, Machine };

// What an entry leads to, or what it is when it is no link at all. DeviceMapWorld::Put turns each
// value into something on disk; adding a value here needs a case there, or the row would run
// without its entry.
enum class Target {
  UserAdapter,
  MachineAdapter,
  ChainToUserAdapter,  // as udev's names are: a link to a relative link to the node
  Missing,
  ChainToMissing,
  RegularFile,
  Folder,
  Fifo,
  NonTerminalDevice,  // /dev/null
  Itself,             // a loop
  NotALinkFile,       // the entry itself is a regular file
  NotALinkFolder,     // the entry itself is a folder
};

// One thing to put in a map folder before the lookup. The name is used exactly as written, so a
// row can hold com1 and COM1 side by side in one folder, which needs a file system that tells case
// apart.
struct Entry {
  Place place;
  const char* name;
  Target target;
};

// One row: the environment, the entries on disk, the port asked for, and the answer expected.
// DanglingLink, for example, puts a broken com1 in the user's map and a good one in the machine's,
// asks for port 1, and expects "error ENOENT" with ERROR_FILE_NOT_FOUND, which shows that the good
// entry was not used instead.
struct LookupCase {
  const char* name;
  Xdg xdg;
  Home home;
  std::vector<Entry> entries;
  int port;
  // Compared word for word with what DeviceMapWorld::Describe returns, so a change to the wording
  // there must be made in the rows too.
  const char* outcome;  // the device by its role, or why there is none
  DWORD win32Error;
};

// Sets a variable for the test and puts back what was there.
class ScopedVariable {
 public:
  // The old value has to be copied into a string before Set runs, because the pointer from getenv
  // may no longer hold once the variable is changed. An unset variable leaves old_ without a
  // value, so that the destructor unsets it again rather than leaving it empty.
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { Set(old_); }

 private:
  // No value means unset, while an empty string is still set. The third argument of setenv makes
  // it replace a value that is already there; without it the tester's own HOME would stay in
  // force.
  void Set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

  // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
  // object. The tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Runs in the root of the world, so that a relative folder taken as it is
// would land on the trap.
class ScopedWorkingFolder {
 public:
  // The old folder is read in the initialiser, before the body changes it. The working folder
  // belongs to the whole process, so two of these must be undone in the reverse order of their
  // making.
  explicit ScopedWorkingFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
  ~ScopedWorkingFolder() {
    // The overload with an error code does not throw when the folder cannot be entered; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::current_path(old_, ignored);
  }

 private:
  fs::path old_;
};

// Takes only the type bits of a file mode, without permissions, since the cases compare for
// equality. A link is called "a link to nothing" because the row that expects it has a dangling
// link at the map's path. A type not listed comes out as its number: S_IFDIR would read "of type
// 16384".
std::string FileType(unsigned type) {
  switch (type) {
    case S_IFCHR:
      return "a character device";
    case S_IFIFO:
      return "a FIFO";
    case S_IFREG:
      return "a file";
    case S_IFLNK:
      return "a link to nothing";
    default:
      return "of type " + std::to_string(type);
  }
}

// Builds the whole set of folders, links and ptys that a row can draw on, then lets the row add
// its entries with Put, and afterwards translates a lookup's result into words with Describe. Pty
// names differ from run to run, so the rows speak of roles such as "user's adapter" and only this
// class knows which node plays which.
class DeviceMapWorld {
 public:
  DeviceMapWorld() {
    // Every ordinary map folder exists in every row, even with nothing in it, so a row without
    // entries tests empty maps rather than absent ones. Put relies on this too: it creates an
    // entry but not the folder it goes in.
    for (const auto& folder : {XdgMap(), HomeMap(), RelativeXdgMap(), MachineMap(), Devices(), Root() / "things",
                               Root() / "serial" / "by-id"}) {
      fs::create_directories(folder);
    }
    // The default devices are links as well, so even without a map the lookup has to follow a link
    // to arrive at the pty's node. COM1 goes to ttyS0 and COM2 to ttyS1; no ttyS2 is made, which
    // is why the row for port 3 expects ENOENT.
    fs::create_symlink(ttyS0_.SlavePath(), Devices() / "ttyS0");
    fs::create_symlink(ttyS1_.SlavePath(), Devices() / "ttyS1");
    PutFile(Root() / "things" / "file", "not a device\n");
    fs::create_directory(Root() / "things" / "folder");
    if (::mkfifo((Root() / "things" / "fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    // /dev/serial/by-id/<name> -> ../../ttyUSB0, as udev makes them.
    fs::create_symlink(userAdapter_.SlavePath(), Root() / "ttyUSB0");
    // A relative target counts from the folder the link is in: from serial/by-id, two steps up is
    // the root, where ttyUSB0 is. Taken from the working folder, which is the root during a test,
    // it would lead two folders above the root and miss.
    fs::create_symlink("../../ttyUSB0", Root() / "serial" / "by-id" / "usb-QM47_Adapter-if00");
    // Nothing named "gone" is ever created, so this link dangles, as a by-id name would if it
    // outlived its adapter. Creating a symbolic link does not require its target to exist.
    fs::create_symlink(Root() / "gone", Root() / "serial" / "by-id" / "usb-Unplugged-if00");
    fs::create_symlink(Root() / "xdg-loop", Root() / "xdg-loop");
    fs::create_directory(Root() / "xdg-file");
    PutFile(Root() / "xdg-file" / "qm47", "not a folder\n");
    // In these four the qm47 folder is real and only its dosdevices is odd. The fault is then at
    // the map's own path, not on the way to it as in xdg-loop and xdg-file.
    for (const char* odd : {"xdg-adapter", "xdg-unplugged", "xdg-fifo", "xdg-regular"}) {
      fs::create_directories(Root() / odd / "qm47");
    }
    fs::create_symlink(userAdapter_.SlavePath(), Root() / "xdg-adapter" / "qm47" / "dosdevices");
    fs::create_symlink(Root() / "serial" / "by-id" / "usb-Unplugged-if00",
                       Root() / "xdg-unplugged" / "qm47" / "dosdevices");
    if (::mkfifo((Root() / "xdg-fifo" / "qm47" / "dosdevices").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    // The text looks like a map written as a file. The row UserMapAFile expects the lookup to stop
    // at the type of the file, whatever is in it.
    PutFile(Root() / "xdg-regular" / "qm47" / "dosdevices", "com1 /dev/ttyUSB0\n");
  }

  const fs::path& Root() const { return root_.Path(); }
  // The rows set XDG_CONFIG_HOME to the xdg folder alone; the lookup has to add qm47/dosdevices by
  // itself. The same goes for HomeMap, where it must also add .config to HOME.
  fs::path XdgMap() const { return Root() / "xdg" / "qm47" / "dosdevices"; }
  fs::path HomeMap() const { return Root() / "home" / ".config" / "qm47" / "dosdevices"; }
  fs::path RelativeXdgMap() const { return Root() / kRelativeXdgValue / "qm47" / "dosdevices"; }
  fs::path MachineMap() const { return Root() / "etc" / "qm47" / "dosdevices"; }
  fs::path Devices() const { return Root() / "dev"; }

  // Serves both as the folder's name under the root and as the variable's value, so the trap lies
  // exactly where a relative reading from the working folder would look.
  static constexpr const char* kRelativeXdgValue = "relative-config";
  // Relative, but the same folder as the absolute home once taken from the
  // world's root: a relative HOME must not be read even where it would work.
  static constexpr const char* kRelativeHomeValue = "home";

  // Const because it changes only the disk, which lets the tests hold the world as a const object.
  // Creating a link throws when the name is taken, so a row cannot put two links under the same
  // name in the same place.
  void Put(const Entry& entry) const {
    const fs::path path = FolderOf(entry.place) / entry.name;
    switch (entry.target) {
      case Target::UserAdapter:
        fs::create_symlink(userAdapter_.SlavePath(), path);
        break;
      case Target::MachineAdapter:
        fs::create_symlink(machineAdapter_.SlavePath(), path);
        break;
      case Target::ChainToUserAdapter:
        // Three more links follow the entry: the by-id name, then ../../ttyUSB0, then the pty's
        // node. A lookup that followed only one would stop at the by-id name, and Describe would
        // show it as an unknown node.
        fs::create_symlink(Root() / "serial" / "by-id" / "usb-QM47_Adapter-if00", path);
        break;
      case Target::Missing:
        fs::create_symlink(Root() / "no-such-device", path);
        break;
      case Target::ChainToMissing:
        // The entry's direct target does exist, as a link; only the link after it leads nowhere.
        // This catches a check that looks at the first step alone.
        fs::create_symlink(Root() / "serial" / "by-id" / "usb-Unplugged-if00", path);
        break;
      case Target::RegularFile:
        fs::create_symlink(Root() / "things" / "file", path);
        break;
      case Target::Folder:
        fs::create_symlink(Root() / "things" / "folder", path);
        break;
      case Target::Fifo:
        fs::create_symlink(Root() / "things" / "fifo", path);
        break;
      case Target::NonTerminalDevice:
        // A character device, so it passes the check that turns away files, folders and FIFOs. The
        // row expects success here, with the node reported as /dev/null.
        fs::create_symlink("/dev/null", path);
        break;
      case Target::Itself:
        fs::create_symlink(path, path);
        break;
      case Target::NotALinkFile:
        // The file holds the path of a working device, so a lookup that read the contents would
        // find the adapter. The row expects "entry not a link" instead.
        PutFile(path, userAdapter_.SlavePath() + "\n");
        break;
      case Target::NotALinkFolder:
        fs::create_directory(path);
        break;
    }
  }

  // The node by the role its device plays here.
  std::string Describe(const DeviceLookup& lookup) const {
    // A fault is described and returned at once; only None goes on to the naming of the node
    // below. There is no default case, so a compiler that warns about unhandled enumerators can
    // point out a new fault.
    switch (lookup.fault) {
      case DeviceLookupFault::None:
        break;
      case DeviceLookupFault::EntryNotALink:
        return "entry not a link";
      case DeviceLookupFault::NotACharacterDevice:
        return "not a character device";
      case DeviceLookupFault::EntriesDisagree:
        // The order of the two names is part of what the rows check: com1 comes before COM1, and
        // COM1 before Com1, whatever order the row put them in.
        return "entries disagree: " + lookup.entry.filename().string() + " " + lookup.otherEntry.filename().string();
      case DeviceLookupFault::MapFolderNotAFolder:
        return "map folder is " + FileType(lookup.fileType);
      // Both faults give the same kind of text, so "error ELOOP" alone does not tell a looping map
      // folder from an entry that links to itself. The symbolic name is used rather than a
      // message, which could change with the locale.
      case DeviceLookupFault::MapFolderUnreadable:
      case DeviceLookupFault::SystemError:
        return std::string("error ") + ::strerrorname_np(lookup.systemError);
    }
    // Built from the slave paths, so lookup.node must be the fully resolved node. If the lookup
    // returned a link on the way to it, no role would match and the text would begin with "node",
    // failing the row.
    const std::map<std::string, std::string> roles = {{userAdapter_.SlavePath(), "user's adapter"},
                                                      {machineAdapter_.SlavePath(), "machine's adapter"},
                                                      {ttyS0_.SlavePath(), "ttyS0"},
                                                      {ttyS1_.SlavePath(), "ttyS1"}};
    const auto role = roles.find(lookup.node);
    return role == roles.end() ? "node " + lookup.node : role->second;
  }

 private:
  fs::path FolderOf(Place place) const {
    switch (place) {
      case Place::Xdg:
        return XdgMap();
      case Place::Home:
        return HomeMap();
      case Place::RelativeXdg:
        return RelativeXdgMap();
      case Place::Machine:
        return MachineMap();
    }
    // Reached only by a value outside the enumerators, since every place returns above. It also
    // keeps the function from running off its end without a result.
    throw std::logic_error("no such place");
  }

  // Members are initialised in this order before the constructor's body runs, and the body needs
  // them all: the root for its paths and the ptys for the nodes its links point to. Destruction
  // goes the other way, so the ptys go before the folder.
  posix::TemporaryFolder root_{"qm47-posix"};
  Pty userAdapter_{Pty::Line::AsMade};
  Pty machineAdapter_{Pty::Line::AsMade};
  Pty ttyS0_{Pty::Line::AsMade};
  Pty ttyS1_{Pty::Line::AsMade};
};

// Gives the value for ScopedVariable, where no value means unset. For the MapIs... cases it is the
// folder two levels above the odd dosdevices, because the lookup adds the rest of the path.
std::optional<std::string> XdgValue(Xdg xdg, const DeviceMapWorld& world) {
  switch (xdg) {
    case Xdg::Unset:
      return std::nullopt;
    case Xdg::Empty:
      return "";
    case Xdg::Relative:
      return DeviceMapWorld::kRelativeXdgValue;
    case Xdg::Absolute:
      return (world.Root() / "xdg").string();
    case Xdg::LoopingLink:
      return (world.Root() / "xdg-loop").string();
    case Xdg::ThroughAFile:
      return (world.Root() / "xdg-file").string();
    case Xdg::MapIsALinkToTheAdapter:
      return (world.Root() / "xdg-adapter").string();
    case Xdg::MapIsALinkToAnUnpluggedAdapter:
      return (world.Root() / "xdg-unplugged").string();
    case Xdg::MapIsAFifo:
      return (world.Root() / "xdg-fifo").string();
    case Xdg::MapIsAFile:
      return (world.Root() / "xdg-regular").string();
  }
  return std::nullopt;
}

// The relative value is the name of the real home folder under the root. As the test runs in that
// root, a lookup that accepted it would find the Home entries; the row NoAbsoluteFolderNoUserMap
// expects the machine's adapter.
std::optional<std::string> HomeValue(Home home, const DeviceMapWorld& world) {
  switch (home) {
    case Home::Unset:
      return std::nullopt;
    case Home::Relative:
      return DeviceMapWorld::kRelativeHomeValue;
    case Home::Absolute:
      return (world.Root() / "home").string();
  }
  return std::nullopt;
}

class DeviceLookupTest : public ::testing::TestWithParam<LookupCase> {};

// Each row gets a fresh world, so no entry is left over from another. The entries go in first,
// then the environment and working folder are set, then the map folders are worked out from the
// environment, and only then is the port looked up.
TEST_P(DeviceLookupTest, FindsTheNodeTheMapNamesOrSaysWhyNot) {
  const LookupCase& row = GetParam();
  const DeviceMapWorld world;
  for (const Entry& entry : row.entries) world.Put(entry);

  const ScopedVariable xdg("XDG_CONFIG_HOME", XdgValue(row.xdg, world));
  const ScopedVariable home("HOME", HomeValue(row.home, world));
  // Declared after the world, so it is destroyed first: the process leaves the temporary folder
  // before the world is taken down. The variables are put back in between.
  const ScopedWorkingFolder inTheWorld(world.Root());
  // Must come after both variables are set, as the user's map folder is taken from them. The
  // machine's folder and the device folder are checked while they are still the system's, since
  // they are replaced straight after.
  auto folders = qm47::winfile::posix::DeviceMapFoldersFromEnvironment();
  EXPECT_EQ(folders.machine, "/etc/qm47/dosdevices");
  EXPECT_EQ(folders.devices, "/dev");
  // This machine's own are never looked at: the world's stand in for them.
  folders.machine = world.MachineMap();
  folders.devices = world.Devices();

  const DeviceLookup lookup = qm47::winfile::posix::LookUpPortDevice(qm47::winfile::posix::ComPort(row.port), folders);
  EXPECT_EQ(world.Describe(lookup), row.outcome);
  // Callers may test the result itself or its fault, so the two must agree. The next check ties
  // the node to them as well: a failed lookup leaves it empty, so a node from a broken entry
  // cannot be opened by mistake.
  EXPECT_EQ(static_cast<bool>(lookup), lookup.fault == DeviceLookupFault::None);
  EXPECT_EQ(lookup.node.empty(), !lookup);
  // The error a Windows caller would see. Different faults may share a code, as a FIFO and two
  // disagreeing entries both give ERROR_BAD_DEVICE, which is why the outcome is compared
  // separately.
  EXPECT_EQ(qm47::winfile::posix::Win32ErrorFromDeviceLookup(lookup), row.win32Error);
}

// Each broken entry also has a good machine map behind it, and ttyS0 is
// always there: a fall-back to either would show as a device.
INSTANTIATE_TEST_SUITE_P(
    Maps, DeviceLookupTest,
    ::testing::Values(
        LookupCase{"UserMap",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::UserAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"MachineMap",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "machine's adapter",
                   ERROR_SUCCESS},
        LookupCase{"BothTheUsersWins",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Machine, "com1", Target::MachineAdapter}, {Place::Xdg, "com1", Target::UserAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"NeitherIsTtyS0", Xdg::Absolute, Home::Absolute, {}, 1, "ttyS0", ERROR_SUCCESS},
        LookupCase{"NeitherCom2IsTtyS1", Xdg::Absolute, Home::Absolute, {}, 2, "ttyS1", ERROR_SUCCESS},
        LookupCase{"Com2FromItsOwnLink",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::MachineAdapter}, {Place::Xdg, "com2", Target::UserAdapter}},
                   2,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"Com2NotInAMapOfCom1",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   2,
                   "ttyS1",
                   ERROR_SUCCESS},
        // Port names ignore case on Windows, and users write them in capitals.
        LookupCase{"UpperCaseLinkName",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "COM1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"MixedCaseLinkNameInTheMachineMap",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Machine, "Com1", Target::MachineAdapter}},
                   1,
                   "machine's adapter",
                   ERROR_SUCCESS},
        LookupCase{"UpperCaseCom2IsNotCom1",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "COM2", Target::UserAdapter}},
                   1,
                   "ttyS0",
                   ERROR_SUCCESS},
        LookupCase{"TwoCasesOneDevice",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "COM1", Target::ChainToUserAdapter}, {Place::Xdg, "com1", Target::UserAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        // Either could be what the user meant: neither is opened, and the
        // machine's map is not asked instead.
        LookupCase{"TwoCasesTwoDevices",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "COM1", Target::UserAdapter},
                    {Place::Xdg, "com1", Target::MachineAdapter},
                    {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "entries disagree: com1 COM1",
                   ERROR_BAD_DEVICE},
        LookupCase{"TwoCasesOneDangling",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "Com1", Target::Missing}, {Place::Xdg, "COM1", Target::UserAdapter}},
                   1,
                   "entries disagree: COM1 Com1",
                   ERROR_BAD_DEVICE},
        LookupCase{"XdgUnsetMeansHome",
                   Xdg::Unset,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"XdgEmptyMeansHome",
                   Xdg::Empty,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"XdgRelativeMeansHome",
                   Xdg::Relative,
                   Home::Absolute,
                   {{Place::RelativeXdg, "com1", Target::MachineAdapter}, {Place::Home, "com1", Target::UserAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"XdgSetHidesHome",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::MachineAdapter}, {Place::Xdg, "com1", Target::UserAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"XdgSetWithoutLinkMeansNoUserMap",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}},
                   1,
                   "ttyS0",
                   ERROR_SUCCESS},
        LookupCase{"NoAbsoluteFolderNoUserMap",
                   Xdg::Relative,
                   Home::Relative,
                   {{Place::RelativeXdg, "com1", Target::UserAdapter},
                    {Place::Home, "com1", Target::UserAdapter},
                    {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "machine's adapter",
                   ERROR_SUCCESS},
        LookupCase{"NeitherVariableSet",
                   Xdg::Unset,
                   Home::Unset,
                   {{Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "machine's adapter",
                   ERROR_SUCCESS},
        LookupCase{"ChainOfLinksEndsAtTheNode",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::ChainToUserAdapter}},
                   1,
                   "user's adapter",
                   ERROR_SUCCESS},
        LookupCase{"DanglingLink",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::Missing}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "error ENOENT",
                   ERROR_FILE_NOT_FOUND},
        LookupCase{"DanglingFurtherDownTheChain",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::ChainToMissing}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "error ENOENT",
                   ERROR_FILE_NOT_FOUND},
        LookupCase{"LinkToARegularFile",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::RegularFile}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "not a character device",
                   ERROR_BAD_DEVICE},
        LookupCase{"LinkToAFolder",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::Folder}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "not a character device",
                   ERROR_BAD_DEVICE},
        LookupCase{"LinkToAFifo",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::Fifo}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "not a character device",
                   ERROR_BAD_DEVICE},
        LookupCase{"LinkToANonTerminalDeviceIsLeftToTheOpen",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::NonTerminalDevice}},
                   1,
                   "node /dev/null",
                   ERROR_SUCCESS},
        LookupCase{"LinkToItself",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::Itself}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "error ELOOP",
                   ERROR_BAD_PATHNAME},
        LookupCase{"EntryARegularFileNotALink",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::NotALinkFile}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "entry not a link",
                   ERROR_BAD_DEVICE},
        LookupCase{"EntryAFolderNotALink",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Xdg, "com1", Target::NotALinkFolder}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "entry not a link",
                   ERROR_BAD_DEVICE},
        // A user map that cannot be read may name a device: the machine's
        // map must not decide in its place.
        LookupCase{"UnreadableUserMapFolder",
                   Xdg::LoopingLink,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "error ELOOP",
                   ERROR_BAD_PATHNAME},
        LookupCase{"UserMapPathThroughAFileIsNoUserMap",
                   Xdg::ThroughAFile,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "machine's adapter",
                   ERROR_SUCCESS},
        // The map folder itself linked to the adapter (ln -sfn DEVICE
        // .../dosdevices), or made a file: the user's slip, never a reason
        // to take the machine's map or ttyS0 in its place.
        LookupCase{"UserMapALinkToTheAdapter",
                   Xdg::MapIsALinkToTheAdapter,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}, {Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "map folder is a character device",
                   ERROR_BAD_DEVICE},
        LookupCase{"UserMapALinkToAnUnpluggedAdapter",
                   Xdg::MapIsALinkToAnUnpluggedAdapter,
                   Home::Absolute,
                   {{Place::Home, "com1", Target::UserAdapter}},
                   1,
                   "map folder is a link to nothing",
                   ERROR_BAD_DEVICE},
        LookupCase{"UserMapAFifo",
                   Xdg::MapIsAFifo,
                   Home::Absolute,
                   {{Place::Machine, "com1", Target::MachineAdapter}},
                   1,
                   "map folder is a FIFO",
                   ERROR_BAD_DEVICE},
        LookupCase{"UserMapAFile", Xdg::MapIsAFile, Home::Absolute, {}, 1, "map folder is a file", ERROR_BAD_DEVICE},
        LookupCase{"BrokenMachineMapNeverFallsBackToTtyS0",
                   Xdg::Absolute,
                   Home::Absolute,
                   {{Place::Machine, "com1", Target::Missing}},
                   1,
                   "error ENOENT",
                   ERROR_FILE_NOT_FOUND},
        LookupCase{"NoMapAndNoTtyS2", Xdg::Absolute, Home::Absolute, {}, 3, "error ENOENT", ERROR_FILE_NOT_FOUND}),
    RowName());

// One row about how the lookup accounts for itself rather than which device it finds; broken
// lookups are included, because the places must be filled in for them too. The port is COM1 in
// every row.
struct WhereCase {
  const char* name;
  Xdg xdg;
  Home home;
  std::vector<Entry> entries;
  const char* entry;                  // the entry that named COM1, from the world's root; "" for none
  const char* path;                   // what was resolved, from the world's root
  std::vector<const char*> searched;  // the map folders looked in, from the world's root
};

// Kept apart from DeviceLookupTest because its rows expect paths and a list of folders instead of
// an outcome and an error code.
class DeviceLookupPlaceTest : public ::testing::TestWithParam<WhereCase> {};

// What the lines on standard error name: the entry used, or the default and
// the folders where an entry was looked for, those actually searched.
TEST_P(DeviceLookupPlaceTest, SaysWhichEntryOrWhereItLooked) {
  const WhereCase& row = GetParam();
  const DeviceMapWorld world;
  for (const Entry& entry : row.entries) world.Put(entry);
  const ScopedVariable xdg("XDG_CONFIG_HOME", XdgValue(row.xdg, world));
  const ScopedVariable home("HOME", HomeValue(row.home, world));
  const ScopedWorkingFolder inTheWorld(world.Root());
  // The user's folder is left as the environment gave it, since that choice is what the rows test.
  // Only the machine's folder and the device folder are moved into the world.
  auto folders = qm47::winfile::posix::DeviceMapFoldersFromEnvironment();
  folders.machine = world.MachineMap();
  folders.devices = world.Devices();

  const DeviceLookup lookup = qm47::winfile::posix::LookUpPortDevice(qm47::winfile::posix::ComPort(1), folders);
  // Works on the text of the paths and follows no links, so an entry that dangles or a folder that
  // loops can still be named. An empty path stays empty, which is how a row says that no entry was
  // used.
  const auto fromRoot = [&](const fs::path& path) {
    return path.empty() ? "" : path.lexically_relative(world.Root()).string();
  };
  EXPECT_EQ(fromRoot(lookup.entry), row.entry);
  // This is the path the lookup started from, not the node at its end: for UserEntry it is the
  // COM1 link itself, and for TheDefault it is dev/ttyS0, although that links to a pty.
  EXPECT_EQ(fromRoot(lookup.path), row.path);
  std::vector<std::string> searched;
  for (const auto& folder : lookup.foldersSearched) searched.push_back(fromRoot(folder));
  // The expected names are turned into strings so that their text is compared and not their
  // addresses. Order and number count: the user's folder comes before the machine's, and a folder
  // that was not reached must not be listed.
  EXPECT_EQ(searched, std::vector<std::string>(row.searched.begin(), row.searched.end()));
}

// The lists show where a search ends. UserEntry lists only the user's folder, as an entry there
// settles the matter; MachineEntry and TheDefault list both. BrokenEntryNamed and
// UnreadableFolderNamed also stop at the first folder, because a broken entry or an unreadable map
// is an answer and not a reason to look further.
INSTANTIATE_TEST_SUITE_P(
    Places, DeviceLookupPlaceTest,
    ::testing::Values(
        WhereCase{"UserEntry",
                  Xdg::Absolute,
                  Home::Absolute,
                  {{Place::Xdg, "COM1", Target::UserAdapter}},
                  "xdg/qm47/dosdevices/COM1",
                  "xdg/qm47/dosdevices/COM1",
                  {"xdg/qm47/dosdevices"}},
        WhereCase{"MachineEntry",
                  Xdg::Absolute,
                  Home::Absolute,
                  {{Place::Machine, "com1", Target::MachineAdapter}},
                  "etc/qm47/dosdevices/com1",
                  "etc/qm47/dosdevices/com1",
                  {"xdg/qm47/dosdevices", "etc/qm47/dosdevices"}},
        WhereCase{"TheDefault",
                  Xdg::Absolute,
                  Home::Absolute,
                  {},
                  "",
                  "dev/ttyS0",
                  {"xdg/qm47/dosdevices", "etc/qm47/dosdevices"}},
        WhereCase{"RelativeXdgSearchesHome",
                  Xdg::Relative,
                  Home::Absolute,
                  {},
                  "",
                  "dev/ttyS0",
                  {"home/.config/qm47/dosdevices", "etc/qm47/dosdevices"}},
        WhereCase{
            "NoUserFolderOnlyTheMachines", Xdg::Relative, Home::Relative, {}, "", "dev/ttyS0", {"etc/qm47/dosdevices"}},
        WhereCase{"BrokenEntryNamed",
                  Xdg::Absolute,
                  Home::Absolute,
                  {{Place::Xdg, "com1", Target::Missing}},
                  "xdg/qm47/dosdevices/com1",
                  "xdg/qm47/dosdevices/com1",
                  {"xdg/qm47/dosdevices"}},
        WhereCase{"UnreadableFolderNamed",
                  Xdg::LoopingLink,
                  Home::Absolute,
                  {},
                  "",
                  "xdg-loop/qm47/dosdevices",
                  {"xdg-loop/qm47/dosdevices"}}),
    RowName());

}  // namespace
}  // namespace qm47::test
