#pragma once
// Which port a Windows port name stands for, and how the file calls spell
// it from there on.

#include <optional>
#include <string>
#include <string_view>

namespace qm47::winfile::posix {

// A port as it is carried from its name down: the device map looks up its
// link, and every line about it names it, by the spellings made here.
struct ComPort {
  explicit ComPort(int portNumber);

  int number;             // 1 to 9
  std::string name;       // "COM1": as the program names it, and every line about it
  std::string entryName;  // "com1": its link in a device map, lower case as Wine's are
};

// "COM1" to "COM9" are ports 1 to 9 (device_map.h says which device each
// is). Letters in any case, as Windows accepts them; also the DOS form with
// a trailing colon ("COM1:") and the device namespace form ("\\.\COM1").
// Any other name is no port of ours.
std::optional<ComPort> PortForName(std::string_view portName);

// Windows port names match in any case: text against the lower-case form.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase);

}  // namespace qm47::winfile::posix
