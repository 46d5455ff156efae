#pragma once
// How long a send may take, in one place: WriteFile waits no longer, and
// the line of a send that ran out of it says so in the same figure.

#include <chrono>

namespace qm47::winfile::posix {

// Long enough for any line speed to take a few bytes; short enough that a
// stalled device shows as a failed send instead of a frozen window.
inline constexpr std::chrono::milliseconds kWriteTimeLimit{2000};

}  // namespace qm47::winfile::posix
