// The lines the file calls leave on standard error, made from what the
// lower layers found: one row for each reason a user meets.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <functional>
#include <string>

#include "port_fixture.h"
#include "port_report.h"
#include "visible_text.h"

namespace qm47::test {

using namespace qm47::winfile::posix;

namespace {

constexpr const char* kUserMap = "/home/ann/.config/qm47/dosdevices";
constexpr const char* kMachineMap = "/etc/qm47/dosdevices";

DeviceLookup FromEntry(const char* entry, const char* node) {
  DeviceLookup lookup;
  lookup.node = node;
  lookup.entry = entry;
  lookup.path = entry;
  lookup.foldersSearched = {kUserMap};
  return lookup;
}

DeviceLookup ByDefault(const char* node) {
  DeviceLookup lookup;
  lookup.node = node;
  lookup.path = "/dev/ttyS0";
  lookup.foldersSearched = {kUserMap, kMachineMap};
  return lookup;
}

DeviceLookup Broken(DeviceLookup lookup, DeviceLookupFault fault, int systemError = 0, unsigned fileType = 0) {
  lookup.node.clear();
  lookup.fault = fault;
  lookup.systemError = systemError;
  lookup.fileType = fileType;
  return lookup;
}

const ComPort kCom1(1);
const DeviceLookup kAdapter = FromEntry("/home/ann/.config/qm47/dosdevices/com1", "/dev/ttyUSB0");
const LockFileOutcome kLockFileMade{.made = true, .folder = "/run/lock", .systemError = 0};

OpenFault HeldBy(PortHolder holder) { return {.holder = holder}; }
OpenFault Errno(int error) { return {.systemError = error}; }
using Kind = CharacterDevice::Kind;
OpenFault NotALine(CharacterDevice device) { return {.notASerialLine = true, .device = std::move(device)}; }
OpenFault Denied(DeviceAccess access) { return {.systemError = EACCES, .access = std::move(access)}; }

struct ReportCase {
  const char* name;
  std::function<std::string()> line;
  const char* expected;
};

class PortReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(PortReportTest, SaysWhichDeviceFromWhereWhyAndWhatMendsIt) { EXPECT_EQ(GetParam().line(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Lines, PortReportTest,
    ::testing::Values(
        ReportCase{"OpenedThroughTheUsersMap", [] { return OpenedLine(kCom1, kAdapter, kLockFileMade); },
                   "COM1 is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1)"},
        ReportCase{"OpenedByDefault", [] { return OpenedLine(kCom1, ByDefault("/dev/ttyS0"), kLockFileMade); },
                   "COM1 is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
                   "/home/ann/.config/qm47/dosdevices or /etc/qm47/dosdevices)"},
        ReportCase{"OpenedByDefaultWithOnlyTheMachinesMap",
                   [] {
                     DeviceLookup lookup = ByDefault("/dev/ttyS0");
                     lookup.foldersSearched = {kMachineMap};
                     return OpenedLine(kCom1, lookup, kLockFileMade);
                   },
                   "COM1 is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in /etc/qm47/dosdevices)"},
        ReportCase{
            "OpenedWithoutALockFile",
            [] { return OpenedLine(kCom1, kAdapter, {.made = false, .folder = "/run/lock", .systemError = EACCES}); },
            "COM1 is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1); no lock file was made "
            "in /run/lock (Permission denied), so only flock and exclusive mode keep other programs off it"},
        // The other wordings of a refusal come from the real paths
        // (device_map_port_test.cpp); these need a device of another user,
        // and one whose owner and group have no names.
        ReportCase{"PermissionDeniedByAnotherUsersNodeOfNoNames",
                   [] {
                     return OpenFailureLine(kCom1, kAdapter,
                                            Denied({.owner = 1000, .group = 1000, .mode = S_IFCHR | 0620}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): "
                   "permission denied: /dev/ttyUSB0 is crw--w---- 1000 1000, for the group 1000, which you are not "
                   "in: join it (sudo usermod -aG 1000 $USER), then log out and in again"},
        ReportCase{
            "PermissionDeniedByAnotherUsersNodeOfNoGroup",
            [] {
              return OpenFailureLine(
                  kCom1, kAdapter,
                  Denied(
                      {.owner = 1000, .group = 1000, .mode = S_IFCHR | 0600, .ownerName = "ann", .groupName = "ann"}));
            },
            "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): "
            "permission denied: /dev/ttyUSB0 is crw------- ann ann, which no group may write to: only its "
            "owner, ann, and root may open it, so joining a group does not help; for a USB adapter, link com1 "
            "to it in ${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"HeldByALockFile",
                   [] {
                     return OpenFailureLine(kCom1, kAdapter,
                                            HeldBy({.evidence = PortHolder::Evidence::LockFile,
                                                    .pid = 4242,
                                                    .program = "minicom",
                                                    .lockFile = "/run/lock/LCK..ttyUSB0"}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in "
                   "use by PID 4242 (minicom), whose lock file /run/lock/LCK..ttyUSB0 holds it; end that program or "
                   "close its connection, then try again"},
        ReportCase{"HeldByALockFileWeMayNotRead",
                   [] {
                     return OpenFailureLine(
                         kCom1, kAdapter,
                         HeldBy({.evidence = PortHolder::Evidence::LockFile, .lockFile = "/run/lock/LCK..ttyUSB0"}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in "
                   "use by another program (its PID could not be read), whose lock file /run/lock/LCK..ttyUSB0 holds "
                   "it; end that program or close its connection, then try again"},
        ReportCase{"HeldByAFlock",
                   [] {
                     return OpenFailureLine(
                         kCom1, kAdapter,
                         HeldBy({.evidence = PortHolder::Evidence::Flock, .pid = 77, .program = "picocom"}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in "
                   "use by PID 77 (picocom), which holds its lock (flock); end that program or close its connection, "
                   "then try again"},
        ReportCase{"HeldOpenByAProgram",
                   [] {
                     return OpenFailureLine(
                         kCom1, kAdapter,
                         HeldBy({.evidence = PortHolder::Evidence::OpenDescriptor, .pid = 78, .program = "tio"}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in "
                   "use by PID 78 (tio), which has it open; end that program or close its connection, then try again"},
        ReportCase{"HeldByNobodyFoundInTime",
                   [] {
                     return OpenFailureLine(
                         kCom1, kAdapter, HeldBy({.evidence = PortHolder::Evidence::Unseen, .searchOutOfTime = true}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in use "
                   "by another program, which could not be found: the search of the other processes' open files "
                   "stopped after 2 seconds; end that program or close its connection, then try again"},
        ReportCase{"HeldByNobodyToBeSeen",
                   [] { return OpenFailureLine(kCom1, kAdapter, HeldBy({.evidence = PortHolder::Evidence::Unseen})); },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in "
                   "use by another program, which could not be told (another user's?); end that program or close its "
                   "connection, then try again"},
        ReportCase{"LinkTargetMissing",
                   [] {
                     DeviceLookup lookup = Broken(kAdapter, DeviceLookupFault::SystemError, ENOENT);
                     lookup.linkTarget = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
                     return LookupFailureLine(kCom1, lookup);
                   },
                   "cannot open COM1 (map entry /home/ann/.config/qm47/dosdevices/com1): the link's target "
                   "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0 does not exist: the adapter is unplugged, or the "
                   "link names the wrong device"},
        ReportCase{
            "NoTtyS0",
            [] { return LookupFailureLine(kCom1, Broken(ByDefault(""), DeviceLookupFault::SystemError, ENOENT)); },
            "cannot open COM1 (the default /dev/ttyS0, no link com1 in /home/ann/.config/qm47/dosdevices or "
            "/etc/qm47/dosdevices): /dev/ttyS0 does not exist on this machine; for a USB adapter, link com1 to "
            "it in ${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"NoUartBehindTtyS0", [] { return OpenFailureLine(kCom1, ByDefault("/dev/ttyS0"), Errno(EIO)); },
                   "cannot open COM1, which is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
                   "/home/ann/.config/qm47/dosdevices or /etc/qm47/dosdevices): the device does not answer "
                   "(Input/output error): is it unplugged?"},
        ReportCase{"NoDeviceBehindTheNode",
                   [] { return OpenFailureLine(kCom1, ByDefault("/dev/ttyS0"), Errno(ENXIO)); },
                   "cannot open COM1, which is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
                   "/home/ann/.config/qm47/dosdevices or /etc/qm47/dosdevices): no device answers behind it (No such "
                   "device or address); for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"PtyNumberOffItsDevpts",
                   [] {
                     return OpenFailureLine(kCom1, FromEntry("/home/ann/.config/qm47/dosdevices/com1", "/srv/pts7"),
                                            {.systemError = EIO, .ptyOutsideDevpts = true});
                   },
                   "cannot open COM1, which is /srv/pts7 (map entry /home/ann/.config/qm47/dosdevices/com1): a pty's "
                   "number on a node outside the pty's own file system, which the kernel does not open: link com1 to "
                   "the pty's node under /dev/pts instead"},
        ReportCase{
            "NoUartBehindTheNode",
            [] { return OpenFailureLine(kCom1, ByDefault("/dev/ttyS0"), {.systemError = ENXIO, .noUart = true}); },
            "cannot open COM1, which is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
            "/home/ann/.config/qm47/dosdevices or /etc/qm47/dosdevices): no UART is behind it: the serial "
            "driver found no hardware at this port; for a USB adapter, link com1 to it in "
            "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"NotASerialLine",
                   [] {
                     return OpenFailureLine(kCom1, FromEntry("/home/ann/.config/qm47/dosdevices/com1", "/dev/null"),
                                            NotALine({.kind = Kind::OfAnotherClass,
                                                      .number = makedev(1, 3),
                                                      .deviceClass = "mem",
                                                      .kernelName = "null"}));
                   },
                   "cannot open COM1, which is /dev/null (map entry /home/ann/.config/qm47/dosdevices/com1): not a "
                   "serial line: /dev/null is the null device here (1:3); for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"NotASerialLineButADeviceOfAnotherClass",
                   [] {
                     return OpenFailureLine(kCom1, ByDefault("/dev/ttyS0"),
                                            NotALine({.kind = Kind::OfAnotherClass,
                                                      .number = makedev(10, 130),
                                                      .deviceClass = "misc",
                                                      .kernelName = "watchdog"}));
                   },
                   "cannot open COM1, which is /dev/ttyS0 (the default /dev/ttyS0, no link com1 in "
                   "/home/ann/.config/qm47/dosdevices or /etc/qm47/dosdevices): not a serial line: /dev/ttyS0 is a "
                   "device of the class misc here, watchdog (10:130); for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"NotASerialLineButTheUsersOwnTerminal",
                   [] {
                     return OpenFailureLine(kCom1, FromEntry("/home/ann/.config/qm47/dosdevices/com1", "/dev/pts/3"),
                                            NotALine({.kind = Kind::OwnTerminal, .number = makedev(136, 3)}));
                   },
                   "cannot open COM1, which is /dev/pts/3 (map entry /home/ann/.config/qm47/dosdevices/com1): not a "
                   "serial line: /dev/pts/3 is your own terminal (136:3); for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"NotASerialLineButAVirtualConsole",
                   [] {
                     return OpenFailureLine(kCom1, FromEntry("/home/ann/.config/qm47/dosdevices/com1", "/dev/tty2"),
                                            NotALine({.kind = Kind::VirtualConsole, .number = makedev(4, 2)}));
                   },
                   "cannot open COM1, which is /dev/tty2 (map entry /home/ann/.config/qm47/dosdevices/com1): not a "
                   "serial line: /dev/tty2 is a virtual console (4:2); for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"NoTerminalAtAll", [] { return OpenFailureLine(kCom1, kAdapter, Errno(ENOTTY)); },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): not a "
                   "serial line (no terminal at all); for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{"DeviceSwappedWhileOpening",
                   [] { return OpenFailureLine(kCom1, kAdapter, {.changedWhileOpening = true}); },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): the "
                   "device changed while it was being opened; try again"},
        ReportCase{"LinkToARegularFile",
                   [] {
                     return LookupFailureLine(kCom1,
                                              Broken(kAdapter, DeviceLookupFault::NotACharacterDevice, 0, S_IFREG));
                   },
                   "cannot open COM1 (map entry /home/ann/.config/qm47/dosdevices/com1): not a serial line: the link "
                   "leads to a regular file; for a USB adapter, link com1 to it in "
                   "${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)"},
        ReportCase{
            "EntryNotALink",
            [] { return LookupFailureLine(kCom1, Broken(kAdapter, DeviceLookupFault::EntryNotALink, 0, S_IFREG)); },
            "cannot open COM1 (map entry /home/ann/.config/qm47/dosdevices/com1): the entry is a regular file, "
            "not a symbolic link; make it a link to the device (ln -sfn DEVICE "
            "/home/ann/.config/qm47/dosdevices/com1)"},
        ReportCase{"EntriesDifferingInCaseDisagree",
                   [] {
                     DeviceLookup lookup = Broken(kAdapter, DeviceLookupFault::EntriesDisagree);
                     lookup.otherEntry = "/home/ann/.config/qm47/dosdevices/COM1";
                     return LookupFailureLine(kCom1, lookup);
                   },
                   "cannot open COM1 (map entry /home/ann/.config/qm47/dosdevices/com1): it and "
                   "/home/ann/.config/qm47/dosdevices/COM1 differ only in case and lead to different devices; remove "
                   "one"},
        ReportCase{"MapFolderUnreadable",
                   [] {
                     DeviceLookup lookup = Broken(ByDefault(""), DeviceLookupFault::MapFolderUnreadable, EACCES);
                     lookup.path = kUserMap;
                     return LookupFailureLine(kCom1, lookup);
                   },
                   "cannot open COM1: the map folder /home/ann/.config/qm47/dosdevices cannot be read (Permission "
                   "denied)"},
        ReportCase{
            "MapNotLookedUpForWantOfDescriptors",
            [] { return LookupFailureLine(kCom1, Broken(ByDefault(""), DeviceLookupFault::SystemError, EMFILE)); },
            "cannot open COM1: the device map could not be looked up (Too many open files)"},
        ReportCase{"MapFolderLinkedToTheAdapter",
                   [] {
                     DeviceLookup lookup = Broken(ByDefault(""), DeviceLookupFault::MapFolderNotAFolder, 0, S_IFCHR);
                     lookup.path = kUserMap;
                     lookup.linkTarget = "/dev/serial/by-id/usb-FTDI-if00";
                     return LookupFailureLine(kCom1, lookup);
                   },
                   "cannot open COM1: the map folder /home/ann/.config/qm47/dosdevices is a character device (a link "
                   "to /dev/serial/by-id/usb-FTDI-if00), not a folder; make it a folder that holds a link com1 to "
                   "the device (rm /home/ann/.config/qm47/dosdevices; mkdir /home/ann/.config/qm47/dosdevices; ln -s "
                   "DEVICE /home/ann/.config/qm47/dosdevices/com1)"},
        ReportCase{"SendToAnUnpluggedAdapter",
                   [] { return WriteFailureLine(kCom1, "/dev/ttyUSB0", {.systemError = EIO}); },
                   "cannot send to COM1 (/dev/ttyUSB0): the device is gone (Input/output error); plug the adapter "
                   "back in, then close the connection and open it again"},
        ReportCase{
            "SendToAStalledLineWhoseDriverKeepsTheByte",
            [] { return WriteFailureLine(kCom1, "/dev/ttyACM0", {.systemError = ETIMEDOUT, .leftQueued = true}); },
            "cannot send to COM1 (/dev/ttyACM0): the bytes did not leave within 2 seconds: the device is "
            "holding the line (flow control), or is switched off; the driver could not take them back: they "
            "may still go out if the device resumes, unless the connection is closed first "
            "(buCloseConnection), which discards them"},
        ReportCase{"SendWithTheSignalQueueFull",
                   [] {
                     return WriteFailureLine(
                         kCom1, "/dev/ttyUSB0",
                         {.systemError = EAGAIN, .noTimer = true, .signalQueue = SignalQueue{0, 0}});
                   },
                   "cannot send to COM1 (/dev/ttyUSB0): no timer could be made for the send's 2-second time limit: "
                   "this user's queued signals are at their limit (0 of 0, RLIMIT_SIGPENDING); raise it (ulimit -i) "
                   "or end what holds them, then try again"},
        ReportCase{"SendWithNoTimerAndRoomInTheSignalQueue",
                   [] {
                     return WriteFailureLine(
                         kCom1, "/dev/ttyUSB0",
                         {.systemError = EAGAIN, .noTimer = true, .signalQueue = SignalQueue{3, 100}});
                   },
                   "cannot send to COM1 (/dev/ttyUSB0): no timer could be made for the send's 2-second time limit "
                   "(Resource temporarily unavailable)"},
        ReportCase{"SendToAStalledLine",
                   [] { return WriteFailureLine(kCom1, "/dev/ttyUSB0", {.systemError = ETIMEDOUT}); },
                   "cannot send to COM1 (/dev/ttyUSB0): the bytes did not leave within 2 seconds: the device is "
                   "holding the line (flow control), or is switched off"}),
    RowName());

// What comes from outside (a process's name, which any user sets; a path; a
// link's target) reaches the line only as visible text: one event, one
// line, nothing a terminal acts on.
INSTANTIATE_TEST_SUITE_P(
    OutsideText, PortReportTest,
    ::testing::Values(
        ReportCase{"HolderNamedToClearTheScreenAndForgeALine",
                   [] {
                     return OpenFailureLine(kCom1, kAdapter,
                                            HeldBy({.evidence = PortHolder::Evidence::LockFile,
                                                    .pid = 4242,
                                                    .program = "\x1b[2J\nqm47: FAKE",
                                                    .lockFile = "/run/lock/LCK..ttyUSB0"}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): in use "
                   "by PID 4242 (\\x1b[2J\\nqm47: FAKE), whose lock file /run/lock/LCK..ttyUSB0 holds it; end that "
                   "program or close its connection, then try again"},
        ReportCase{"LinkTargetOfInvalidUtf8",
                   [] {
                     DeviceLookup lookup = Broken(kAdapter, DeviceLookupFault::SystemError, ENOENT);
                     lookup.linkTarget =
                         "/dev/serial/by-id/\xff\xc2\x9b"
                         "2J";
                     return LookupFailureLine(kCom1, lookup);
                   },
                   "cannot open COM1 (map entry /home/ann/.config/qm47/dosdevices/com1): the link's target "
                   "/dev/serial/by-id/\\xff\\xc2\\x9b2J does not exist: the adapter is unplugged, or the link "
                   "names the wrong device"},
        ReportCase{"GroupNamedWithANewline",
                   [] {
                     return OpenFailureLine(kCom1, kAdapter,
                                            Denied({.owner = 0,
                                                    .group = 20,
                                                    .mode = S_IFCHR | 0660,
                                                    .ownerName = "root",
                                                    .groupName = "dial\nqm47: out"}));
                   },
                   "cannot open COM1, which is /dev/ttyUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1): "
                   "permission denied: /dev/ttyUSB0 is crw-rw---- root dial\\nqm47: out, for the group "
                   "dial\\nqm47: out, which you are not in: join it (sudo usermod -aG dial\\nqm47: out $USER), "
                   "then log out and in again"},
        ReportCase{"MapEntryAndNodeWithControlBytes",
                   [] {
                     return OpenedLine(kCom1, FromEntry("/home/ann/.config/qm47/dosdevices/com1\r", "/dev/tty\x7fUSB0"),
                                       kLockFileMade);
                   },
                   "COM1 is /dev/tty\\x7fUSB0 (map entry /home/ann/.config/qm47/dosdevices/com1\\r)"}),
    RowName());

struct VisibleCase {
  const char* name;
  std::string text;
  const char* expected;
};

class VisibleTextTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, EscapesWhatATerminalWouldActOnOrCouldNotShow) {
  EXPECT_EQ(qm47::winfile::posix::Visible(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, VisibleTextTest,
    ::testing::Values(VisibleCase{"PrintableAsciiAsItIs", "/dev/ttyUSB0 picocom", "/dev/ttyUSB0 picocom"},
                      VisibleCase{"Utf8AsItIs", "/home/j\xc3\xb6rg/\xe2\x82\xac/\xf0\x9f\x94\x8c",
                                  "/home/j\xc3\xb6rg/\xe2\x82\xac/\xf0\x9f\x94\x8c"},
                      VisibleCase{"NewlineTabAndReturn", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
                      VisibleCase{"EscapeNulAndDelete", std::string("\x1b[0m\0\x7f", 6), "\\x1b[0m\\x00\\x7f"},
                      VisibleCase{"BackslashItself", "a\\x41", "a\\\\x41"},
                      VisibleCase{"C1ControlEncodedAsUtf8",
                                  "\xc2\x9b"
                                  "2J\xc2\xa0",
                                  "\\xc2\\x9b"
                                  "2J\xc2\xa0"},
                      VisibleCase{"LoneContinuationAndInvalidLead", "\x80\xff\xc0\xaf", "\\x80\\xff\\xc0\\xaf"},
                      VisibleCase{"SequenceCutShort", "\xe2\x82", "\\xe2\\x82"},
                      VisibleCase{"SurrogateAndBeyondUnicode", "\xed\xa0\x80\xf4\x90\x80\x80",
                                  "\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},
                      VisibleCase{"OverlongForm", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"}),
    RowName());

}  // namespace
}  // namespace qm47::test
