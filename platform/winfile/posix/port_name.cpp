#include "port_name.h"

#include <cctype>

namespace qm47::winfile::posix {

ComPort::ComPort(int portNumber)
    : number(portNumber), name("COM" + std::to_string(portNumber)), entryName("com" + std::to_string(portNumber)) {}

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerCase[i]) return false;
  }
  return true;
}

std::optional<ComPort> PortForName(std::string_view portName) {
  constexpr std::string_view kDeviceNamespace = "\\\\.\\";
  if (portName.starts_with(kDeviceNamespace)) {
    portName.remove_prefix(kDeviceNamespace.size());
  } else if (portName.ends_with(':')) {
    portName.remove_suffix(1);
  }
  if (portName.size() != 4 || !EqualsIgnoringCase(portName.substr(0, 3), "com")) return std::nullopt;
  const char digit = portName[3];
  if (digit < '1' || digit > '9') return std::nullopt;
  return ComPort(digit - '0');
}

}  // namespace qm47::winfile::posix
