#include "serial_line.h"

#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace qm47::winfile::posix {

namespace {

// The kernel's numbers for the terminals that are not lines (devices.txt).
constexpr unsigned kTtyAuxMajor = 5;  // 5:0 /dev/tty, 5:1 the console, 5:2 ptmx
constexpr unsigned kTtyMajor = 4;     // 4:0-63 the virtual consoles, 4:64 on ttyS0...
constexpr unsigned kVirtualConsoles = 64;
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

std::filesystem::path SysfsEntry(dev_t device, const std::filesystem::path& deviceTree) {
  return deviceTree / "dev" / "char" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
}

// DEVNAME=null in the device's uevent.
std::string KernelName(const std::filesystem::path& entry) {
  constexpr std::string_view kKey = "DEVNAME=";
  std::ifstream uevent(entry / "uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    if (line.starts_with(kKey)) return line.substr(kKey.size());
  }
  return {};
}

}  // namespace

std::string KernelDeviceName(dev_t device, const std::filesystem::path& deviceTree) {
  return KernelName(SysfsEntry(device, deviceTree));
}

bool IsPtySlave(dev_t device) { return major(device) >= kFirstPtySlaveMajor && major(device) <= kLastPtySlaveMajor; }

CharacterDevice ClassifyCharacterDevice(dev_t device, std::optional<dev_t> controllingTerminal,
                                        const std::filesystem::path& deviceTree) {
  using Kind = CharacterDevice::Kind;
  const auto known = [device](Kind kind) { return CharacterDevice{.kind = kind, .number = device}; };
  if (controllingTerminal && device == *controllingTerminal) return known(Kind::OwnTerminal);
  if (IsPtySlave(device)) return known(Kind::SerialLine);
  if (major(device) == kTtyAuxMajor && minor(device) == 0) return known(Kind::ControllingTerminalAlias);
  if (major(device) == kTtyAuxMajor && minor(device) == 1) return known(Kind::Console);
  if (major(device) == kTtyAuxMajor && minor(device) == 2) return known(Kind::PtyMultiplexer);
  if (major(device) == kTtyMajor && minor(device) < kVirtualConsoles) return known(Kind::VirtualConsole);
  const auto entry = SysfsEntry(device, deviceTree);
  std::error_code error;
  const auto subsystem = std::filesystem::read_symlink(entry / "subsystem", error);
  if (error) return known(Kind::OfNoDriver);
  // The rest of 5:* are the kernel's own terminals (ttyprintk), no lines.
  if (subsystem.filename() == "tty" && major(device) != kTtyAuxMajor) return known(Kind::SerialLine);
  return {.kind = Kind::OfAnotherClass,
          .number = device,
          .deviceClass = subsystem.filename().string(),
          .kernelName = KernelName(entry)};
}

bool IsSerialLine(dev_t device, std::optional<dev_t> controllingTerminal, const std::filesystem::path& deviceTree) {
  return ClassifyCharacterDevice(device, controllingTerminal, deviceTree).kind == CharacterDevice::Kind::SerialLine;
}

std::optional<dev_t> ControllingTerminal() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The name in parentheses may hold spaces; the fields after it do not.
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string state;
  long long parent = 0;
  long long group = 0;
  long long session = 0;
  unsigned long long terminal = 0;
  if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0) return std::nullopt;
  // The kernel's encoding: minor's low byte, major, minor's high bits.
  const auto terminalMajor = static_cast<unsigned>((terminal >> 8) & 0xfff);
  const auto terminalMinor = static_cast<unsigned>((terminal & 0xff) | ((terminal >> 12) & 0xfff00));
  return makedev(terminalMajor, terminalMinor);
}

}  // namespace qm47::winfile::posix
