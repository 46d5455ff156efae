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

// The device's XOFF or XON reaches the line discipline a moment after it is
// sent; this waits until the line is stalled (or going again), as a second
// writer on the line sees it: the device's own descriptor on the port side,
// since the program's exclusive mode keeps new openers out. False if it did
// not happen within 5 s.
bool WaitUntilLineStalled(const device::Pty& device, bool stalled);

}  // namespace qm47::test
