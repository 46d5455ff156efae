#pragma once
// What each figure is, and the goal it is read against: one place, shared by
// the table and results.json.

#include <cstdint>

#include "results.h"

namespace qm47::bench {

inline constexpr double kStartupRatioGoal = 2.0;  // ready within 2x the floor's median
inline constexpr double kClickP99GoalMs = 2.0;    // p99 within 2 ms of the click floor's
inline constexpr std::uint64_t kExecutableSizeGoal = std::uint64_t{1024} * 1024;  // QM47.exe under 1 MiB

inline constexpr char kStartupDefinition[] =
    "spawn to the MapNotify of the top-level window \"QM47f1\" on the root (mapped), and on to the first byte "
    "on the pty's master after XTest clicks on buOpenConnection then buSendX, sent at once on the map and again "
    "every 2 ms until one is answered (ready). The floors write their byte on any button release, so their first "
    "click answers. Program and floor take turns, after one untimed warm-up start of each. Under Wine both start "
    "through scripts/wine-run (the same private /dev, a prefix made once in the warm-up, a wineserver kept "
    "running between the runs)";
inline constexpr char kClickDefinition[] =
    "XTest press and release on buSendX, timed from the XFlush that sends them (clock read just before it) to "
    "the byte read on the pty's master; the next click once the byte is there. The write(2) floor is timed from "
    "just before the write";
inline constexpr char kBurstDefinition[] =
    "clicks alternating buSendX and buSendY sent with XTest without waiting, every byte read by a thread; "
    "clicks per second = clicks / (last byte - first click)";

// value / floor, 0 without a floor.
double ratio(double value, double floor);
double startupRatio(const StartupComparison& startup);
double clickP99Difference(const ClickComparison& clicks);
// Within the goal, and exactly one byte for every click.
bool clickGoalMet(const ClickComparison& clicks);

}  // namespace qm47::bench
