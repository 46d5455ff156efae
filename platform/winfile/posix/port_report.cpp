#include "port_report.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "other_openers.h"
#include "out_of_resources.h"
#include "report_output.h"
#include "system_console.h"
#include "visible_text.h"
#include "write_time_limit.h"

namespace qm47::winfile::posix {

namespace {

std::string SystemMessage(int error) { return std::strerror(error); }

// "2 seconds", or "1500 ms" for a bound that is no whole number of them.
std::string InWords(std::chrono::milliseconds duration) {
  if (duration % std::chrono::seconds{1} != std::chrono::milliseconds::zero()) {
    return std::to_string(duration.count()) + " ms";
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Where a link was looked for: "a, b or c", in the order of the search.
std::string FolderList(const DeviceLookup& lookup) {
  std::string list;
  for (std::size_t i = 0; i < lookup.foldersSearched.size(); ++i) {
    if (i > 0) list += i + 1 == lookup.foldersSearched.size() ? " or " : ", ";
    list += Visible(lookup.foldersSearched[i].string());
  }
  return list;
}

// "map entry X" or "the default /dev/ttyS0, no link com1 in A or B".
std::string Source(const ComPort& port, const DeviceLookup& lookup) {
  if (!lookup.entry.empty()) return "map entry " + Visible(lookup.entry.string());
  const std::string source = "the default " + Visible(lookup.path.string());
  if (lookup.foldersSearched.empty()) return source + ", no map folder";
  return source + ", no link " + port.entryName + " in " + FolderList(lookup);
}

// "cannot open COM1, which is /dev/ttyUSB0 (map entry X): ", without the
// device when none was reached.
std::string Head(const ComPort& port, const DeviceLookup& lookup) {
  std::string head = "cannot open " + port.name;
  if (!lookup.node.empty()) head += ", which is " + Visible(lookup.node);
  return head + " (" + Source(port, lookup) + "): ";
}

std::string FileKind(unsigned fileType) {
  switch (fileType) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    case S_IFBLK:
      return "a block device";
    case S_IFCHR:
      return "a character device";
    case S_IFLNK:
      return "a symbolic link that leads nowhere";
    default:
      return "no device";
  }
}

// The folder itself linked to the adapter is an easy slip (ln -sfn DEVICE
// .../dosdevices), and nothing else may stand in for the map it was meant
// to be.
std::string MapFolderNotAFolder(const ComPort& port, const DeviceLookup& lookup) {
  const std::string folder = Visible(lookup.path.string());
  std::string line = "cannot open " + port.name + ": the map folder " + folder + " is " + FileKind(lookup.fileType);
  if (!lookup.linkTarget.empty()) line += " (a link to " + Visible(lookup.linkTarget.string()) + ")";
  return line + ", not a folder; make it a folder that holds a link " + port.entryName + " to the device (rm " +
         folder + "; mkdir " + folder + "; ln -s DEVICE " + folder + "/" + port.entryName + ")";
}

std::string MapAdvice(const ComPort& port) {
  return "for a USB adapter, link " + port.entryName +
         " to it in ${XDG_CONFIG_HOME:-$HOME/.config}/qm47/dosdevices (see /dev/serial/by-id)";
}

std::string DeviceNumber(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// "the null device here (1:3)": enough to tell a link to the wrong node from
// a driver that is missing.
std::string WhatTheDeviceIs(const CharacterDevice& device) {
  using Kind = CharacterDevice::Kind;
  const std::string number = " (" + DeviceNumber(device.number) + ")";
  switch (device.kind) {
    case Kind::SerialLine:
      return "a serial line" + number;
    case Kind::OwnTerminal:
      return "your own terminal" + number;
    case Kind::ControllingTerminalAlias:
      return "the name of whatever terminal the program runs in" + number;
    case Kind::Console:
      return "the console" + number;
    case Kind::PtyMultiplexer:
      return "the pty multiplexer, which makes a new pty at each open" + number;
    case Kind::VirtualConsole:
      return "a virtual console" + number;
    case Kind::OfNoDriver:
      return "a character device of no driver here" + number;
    case Kind::OfAnotherClass:
      break;
  }
  if (device.deviceClass == "mem" && device.kernelName == "null") return "the null device here" + number;
  const std::string deviceClass = Visible(device.deviceClass);
  if (device.kernelName.empty()) return "a device of the class " + deviceClass + " here" + number;
  return "a device of the class " + deviceClass + " here, " + Visible(device.kernelName) + number;
}

std::string NotASerialLine(const ComPort& port, const std::string& node, const OpenFault& fault) {
  std::string reason = "not a serial line";
  if (fault.device) reason += ": " + Visible(node) + " is " + WhatTheDeviceIs(*fault.device);
  return reason + "; " + MapAdvice(port);
}

std::string NotThere(const ComPort& port, const DeviceLookup& lookup) {
  if (!lookup.entry.empty()) {
    return "the link's target " + Visible(lookup.linkTarget.string()) +
           " does not exist: the adapter is unplugged, or the link names the wrong device";
  }
  return Visible(lookup.path.string()) + " does not exist on this machine; " + MapAdvice(port);
}

// "crw-rw----", as ls shows a device's mode.
std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : "?";
  constexpr const char* kLetters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) text += (mode & (S_IRUSR >> bit)) != 0 ? kLetters[bit] : '-';
  return text;
}

std::string NameOrNumber(const std::string& name, unsigned number) {
  return name.empty() ? std::to_string(number) : Visible(name);
}

// Which of the three holds: the device is no group's to join, the user is
// not in its group, or is but only from the next login on. Never the advice
// to join a group that would not help.
std::string PermissionDenied(const ComPort& port, const std::string& node, const DeviceAccess& access) {
  const std::string owner = NameOrNumber(access.ownerName, access.owner);
  const std::string group = NameOrNumber(access.groupName, access.group);
  const std::string device = Visible(node) + " is " + ModeText(access.mode) + " " + owner + " " + group;
  if ((access.mode & S_IWGRP) == 0) {
    const std::string mayOpen = access.owner == 0 ? "root" : "its owner, " + owner + ", and root";
    return "permission denied: " + device + ", which no group may write to: only " + mayOpen +
           " may open it, so joining a group does not help; " + MapAdvice(port);
  }
  if (access.inGroupNow) {
    return "permission denied: " + device + ", and this program has the group " + group +
           ": something else refuses it (an access control list, or a security module)";
  }
  if (access.inGroupDatabase) {
    return "permission denied: " + device + ", for the group " + group +
           ", which you have joined, but only from your next login: log out and in again";
  }
  return "permission denied: " + device + ", for the group " + group +
         ", which you are not in: join it (sudo usermod -aG " + group + " $USER), then log out and in again";
}

// Said on every line about an open of the system console, whatever became
// of it: the kernel's messages, and perhaps a login, share that line.
std::string ConsoleNote(std::string_view node, bool systemConsole) {
  if (!systemConsole) return "";
  return "; " + Visible(node) + " is the system console (" + kSystemConsoles +
         "), which the kernel writes its messages to";
}

std::string Holder(const PortHolder& holder) {
  std::string who;
  if (holder.pid) {
    who = "PID " + std::to_string(*holder.pid);
    if (!holder.program.empty()) who += " (" + Visible(holder.program) + ")";
  }
  constexpr const char* kAdvice = "; end that program or close its connection, then try again";
  switch (holder.evidence) {
    case PortHolder::Evidence::LockFile:
      // One we may not read (another user's), or one still being written.
      if (who.empty()) who = "another program (its PID could not be read)";
      return "in use by " + who + ", whose lock file " + Visible(holder.lockFile.string()) + " holds it" + kAdvice;
    case PortHolder::Evidence::Flock:
      return "in use by " + who + ", which holds its lock (flock)" + kAdvice;
    case PortHolder::Evidence::OpenDescriptor:
      return "in use by " + who + ", which has it open" + kAdvice;
    case PortHolder::Evidence::Unseen:
      if (holder.searchOutOfTime) {
        return "in use by another program, which could not be found: the search of the other processes' open "
               "files stopped after " +
               std::to_string(kOpenerScanTimeLimit.count()) + " seconds" + kAdvice;
      }
      break;
  }
  return std::string("in use by another program, which could not be told (another user's?)") + kAdvice;
}

std::string OpenFailureReason(const ComPort& port, const DeviceLookup& lookup, const OpenFault& fault) {
  if (fault.holder) return Holder(*fault.holder);
  if (fault.notASerialLine) return NotASerialLine(port, lookup.node, fault);
  if (fault.changedWhileOpening) return "the device changed while it was being opened; try again";
  if (fault.ptyOutsideDevpts) {
    return "a pty's number on a node outside the pty's own file system, which the kernel does not open: link " +
           port.entryName + " to the pty's node under /dev/pts instead";
  }
  if (fault.noUart) {
    return "no UART is behind it: the serial driver found no hardware at this port; " + MapAdvice(port);
  }
  switch (fault.systemError) {
    case EACCES:
    case EPERM:
      if (fault.access) return PermissionDenied(port, lookup.node, *fault.access);
      return "permission denied (" + SystemMessage(fault.systemError) + ")";
    case ENOENT:
      return "it is gone: the adapter is unplugged";
    case ENXIO:
    case ENODEV:
      return "no device answers behind it (" + SystemMessage(fault.systemError) + "); " + MapAdvice(port);
    case EIO:
      return "the device does not answer (" + SystemMessage(fault.systemError) + "): is it unplugged?";
    case ENOTTY:
      return "not a serial line (no terminal at all); " + MapAdvice(port);
    default:
      return SystemMessage(fault.systemError);
  }
}

}  // namespace

std::string OpenedLine(const ComPort& port, const DeviceLookup& lookup, const LockFileOutcome& lockFile) {
  std::string line = port.name + " is " + Visible(lookup.node) + " (" + Source(port, lookup) + ")";
  if (!lockFile.made && lockFile.unremovable) {
    const UnremovableLockFile& stale = *lockFile.unremovable;
    const std::string file = Visible(stale.path.string());
    const std::string owner = NameOrNumber(stale.ownerName, stale.owner);
    line += "; no lock file was made in " + Visible(lockFile.folder.string()) + ": the stale " + file + " is " +
            (stale.owner == 0 ? "root's, and only root" : owner + "'s, and only " + owner + " or root") +
            " may remove it (sudo rm " + file +
            "), so until then only flock and exclusive mode keep other programs "
            "off it";
  } else if (!lockFile.made) {
    line += "; no lock file was made in " + Visible(lockFile.folder.string());
    if (lockFile.systemError != 0) line += " (" + SystemMessage(lockFile.systemError) + ")";
    line += ", so only flock and exclusive mode keep other programs off it";
  }
  return line + ConsoleNote(lookup.node, lookup.systemConsole);
}

std::string LookupFailureLine(const ComPort& port, const DeviceLookup& lookup) {
  const std::string head = Head(port, lookup);
  switch (lookup.fault) {
    case DeviceLookupFault::None:
      break;
    case DeviceLookupFault::EntryNotALink:
      return head + "the entry is " + FileKind(lookup.fileType) +
             ", not a symbolic link; make it a link to the device (ln -sfn DEVICE " + Visible(lookup.entry.string()) +
             ")";
    case DeviceLookupFault::NotACharacterDevice:
      return head + "not a serial line: the link leads to " + FileKind(lookup.fileType) + "; " + MapAdvice(port);
    case DeviceLookupFault::EntriesDisagree:
      return head + "it and " + Visible(lookup.otherEntry.string()) +
             " differ only in case and lead to different devices; remove one";
    case DeviceLookupFault::MapFolderUnreadable:
      return "cannot open " + port.name + ": the map folder " + Visible(lookup.path.string()) + " cannot be read (" +
             SystemMessage(lookup.systemError) + ")";
    case DeviceLookupFault::MapFolderNotAFolder:
      return MapFolderNotAFolder(port, lookup);
    case DeviceLookupFault::SystemError:
      if (OutOfResources(lookup.systemError)) {
        return "cannot open " + port.name + ": the device map could not be looked up (" +
               SystemMessage(lookup.systemError) + ")";
      }
      if (lookup.systemError == ENOENT || lookup.systemError == ENOTDIR) return head + NotThere(port, lookup);
      return head + SystemMessage(lookup.systemError);
  }
  return head + "no device";
}

std::string OpenFailureLine(const ComPort& port, const DeviceLookup& lookup, const OpenFault& fault) {
  return Head(port, lookup) + OpenFailureReason(port, lookup, fault) + ConsoleNote(lookup.node, lookup.systemConsole);
}

namespace {

std::string NoTimerReason(const SendFailure& failure) {
  std::string reason = "no timer could be made for the send's 2-second time limit";
  // A limit of queued signals reached, not memory: what timer_create's
  // EAGAIN means when SigQ is full.
  if (failure.signalQueue && failure.signalQueue->queued >= failure.signalQueue->limit) {
    return reason + ": this user's queued signals are at their limit (" + std::to_string(failure.signalQueue->queued) +
           " of " + std::to_string(failure.signalQueue->limit) +
           ", RLIMIT_SIGPENDING); raise it (ulimit -i) or end what holds them, then try again";
  }
  return reason + " (" + SystemMessage(failure.systemError) + ")";
}

std::string SendFailureReason(const SendFailure& failure) {
  if (failure.noTimer) return NoTimerReason(failure);
  switch (failure.systemError) {
    case ETIMEDOUT: {
      std::string reason = "the bytes did not leave within " + InWords(kWriteTimeLimit) +
                           ": the device is holding the line (flow control), or is switched off";
      // The USB serial drivers keep what they have in flight (cdc_acm
      // before Linux 6.6 all of it): the user who saw the send fail must
      // not be surprised when it arrives.
      if (failure.leftQueued) {
        reason +=
            "; the driver could not take them back: they may still go out if the device resumes, unless the "
            "connection is closed first (buCloseConnection), which discards them";
      }
      return reason;
    }
    case EIO:
    case ENXIO:
    case ENODEV:
      return "the device is gone (" + SystemMessage(failure.systemError) +
             "); plug the adapter back in, then close the connection and open it again";
    default:
      return SystemMessage(failure.systemError);
  }
}

}  // namespace

std::string WriteFailureLine(const ComPort& port, std::string_view device, const SendFailure& failure) {
  return "cannot send to " + port.name + " (" + Visible(device) + "): " + SendFailureReason(failure) +
         ConsoleNote(device, failure.systemConsole);
}

void Report(const std::string& line) { WriteReportLine(Visible(program_invocation_short_name) + ": " + line + "\n"); }

}  // namespace qm47::winfile::posix
