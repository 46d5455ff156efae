#pragma once
// Which device a Windows port name stands for.

#include <optional>
#include <string>
#include <string_view>

namespace winfile_posix {

// "COM1" to "COM9" are /dev/ttyS0 to /dev/ttyS8, the mapping Windows
// compatibility layers have always used. Letters in any case, as Windows
// accepts them; also the DOS form with a trailing colon ("COM1:") and the
// device namespace form ("\\.\COM1"). Any other name is no port of ours.
std::optional<std::string> DevicePathForPortName(std::string_view portName);

}  // namespace winfile_posix
