#pragma once
// What each figure is, and the goal it is read against: one place, shared by
// the table and results.json.

#include <cstdint>
#include <string>
#include <vector>

#include "results.h"

namespace qm47::bench {

// The Linux program starts as fast as its toolkit lets any program with the
// same five buttons start: ready within 1.1 times the Qt Widgets floor
// (median of the paired ratios), and faster than every peer to its window.
inline constexpr double kToolkitRatioGoal = 1.1;
inline constexpr char kToolkitFloor[] = "qt-widgets";
// QM47.exe uses USER32 itself, so its toolkit floor is the bare Win32 window.
inline constexpr double kWin32FloorRatioGoal = 2.0;
inline constexpr char kWin32Floor[] = "win32";
inline constexpr double kClickP99GoalMs = 2.0;  // p99 within 2 ms of the click floor's
inline constexpr std::uint64_t kExecutableSizeGoal = std::uint64_t{1024} * 1024;  // QM47.exe under 1 MiB

inline constexpr char kStartupDefinition[] =
    "spawn to the MapNotify of the program's top-level window on the root (mapped), and on to the first byte "
    "on the pty's master after XTest clicks on buOpenConnection then buSendX, sent at once on the map and again "
    "every 2 ms until one is answered (ready). The floors write their byte on any button's click, so their first "
    "click answers; the peers are timed to their window only. Rounds: each round starts every program once, in "
    "an order that turns by one each round, after one untimed warm-up start of each; the paired ratios divide "
    "the program's figure by the other's of the same round. Every program runs with the same private /dev/ttyS0 "
    "and /run/lock, the same private session bus, and a private HOME. Under Wine both start through "
    "scripts/wine-run (the same private /dev, a prefix of this run's own made in the warm-up, a wineserver kept "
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
double median(const std::vector<double>& values);

struct StartupVerdict {
  std::string goal;  // what was asked, in words
  bool met = false;
  std::string detail;  // the figures it was judged on
};
// Linux: against the toolkit floor and every peer; Wine: against the Win32 floor.
StartupVerdict startupVerdict(const PlatformResults& platform);

double clickP99Difference(const ClickComparison& clicks);
// Within the goal, and exactly one byte for every click.
bool clickGoalMet(const ClickComparison& clicks);

}  // namespace qm47::bench
