#pragma once
// The line between the program and its device, as the device's side sees it.

#include <chrono>
#include <string>

#include "pty.h"

namespace qm47::test {

// Long enough that a byte still on its way would have come.
inline constexpr std::chrono::milliseconds kQuietPeriod{500};

// Every byte that reached the device until the line went quiet.
std::string BytesReceived(device::Pty& device);

}  // namespace qm47::test
