#pragma once
// Which port a Windows port name stands for.

#include <optional>
#include <string_view>

namespace qm47::winfile::posix {

// "COM1" to "COM9" are ports 1 to 9 (device_map.h says which device each
// is). Letters in any case, as Windows accepts them; also the DOS form with
// a trailing colon ("COM1:") and the device namespace form ("\\.\COM1").
// Any other name is no port of ours.
std::optional<int> PortNumberForName(std::string_view portName);

}  // namespace qm47::winfile::posix
