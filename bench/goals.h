#pragma once
// What each figure is, and the goal it is read against: one place, shared by
// the table and results.json.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results.h"
#include "summary.h"

namespace qm47::bench {

// The Linux program starts as fast as its toolkit lets any program with the
// same five buttons start: mapped within 1.10 and ready within 1.05 times
// the Qt Widgets floor (medians of the paired ratios), and mapped before
// every peer.
inline constexpr double kToolkitMappedGoal = 1.10;
inline constexpr double kToolkitReadyGoal = 1.05;
inline constexpr char kToolkitFloor[] = "qt-widgets";
inline constexpr char kBareWindowFloor[] = "xlib";
// QM47.exe uses USER32 itself, so its toolkit floor is the bare Win32 window.
inline constexpr double kWin32FloorRatioGoal = 2.0;
inline constexpr char kWin32Floor[] = "win32";
// Its clicks go through USER32's buttons, which the bare window has none of.
inline constexpr char kWin32ButtonsFloor[] = "win32-buttons";
// A click costs no more than the toolkit's: p99 within 1.25 times the
// floor's, back to back and a person's pace apart, on the clicks of every
// block pooled (a block of 100 has one click above its p99: too few to read
// it from), with the ratio's 95% interval saying whether the clicks were
// enough to tell; a burst brings every byte in order, at no less than
// 1 / 1.25 of the floor's clicks per second.
inline constexpr double kClickP99Goal = 1.25;
inline constexpr double kBurstRateGoal = 1 / kClickP99Goal;
// QM47.exe is no bigger than its build's check lets it be
// (QM47_EXECUTABLE_SIZE_LIMIT, in the top CMakeLists.txt).
inline constexpr std::uint64_t kExecutableSizeGoal = QM47_EXECUTABLE_SIZE_LIMIT;

inline constexpr char kStartupDefinition[] =
    "spawn to the MapNotify of the program's top-level window on the root (mapped), and on to the first byte "
    "on the pty's master after XTest clicks on buOpenConnection then buSendX, sent at once on the map and again "
    "every 2 ms until one is answered (ready). The floors with the form's buttons answer as the program does "
    "(buOpenConnection opens, buSendX writes); the bare windows write their byte on any click, so their first "
    "click answers; the peers are timed to their main window only, with a returning user's settings. Rounds: each "
    "round starts every program once, in an order that turns by one each round, after one untimed warm-up start "
    "of each (which also shows that no other window of the program maps beside the one timed); the paired ratios "
    "divide the program's figure by the other's of the same round. Each start begins on a quiet line and ends "
    "once the program's own process is gone and its line quiet, with no more bytes than its clicks asked for. "
    "Every program runs with the same private /dev/ttyS0 and /run/lock, the same private session bus, and a "
    "private HOME. Under Wine both start through scripts/wine-run (the same private /dev, a prefix kept in the "
    "build tree, a wineserver kept running between the runs)";
inline constexpr char kClickDefinition[] =
    "XTest press and release on buSendX, timed from the XFlush that sends them (clock read just before it) to "
    "the byte read on the pty's master; the next click once the byte is there (back to back) or, paced, also no "
    "sooner than the spacing after the one before. Blocks: each block starts every program once, in an order that "
    "turns by one each block, and runs 10 untimed clicks, the back-to-back series, the paced series and the burst, "
    "each on a quiet line; spreads are over the blocks, ratios paired by block; the p99 goals are judged on the "
    "clicks of every block pooled. The write(2) floor is timed from just before the write";
inline constexpr char kBurstDefinition[] =
    "clicks alternating buSendX and buSendY sent with XTest without waiting, every byte read by a thread; "
    "clicks per second = clicks / (last byte - first click)";

// "at most 64 KiB", and whether a QM47.exe of this many bytes meets it.
std::string ExecutableSizeGoalText();
bool ExecutableSizeGoalMet(std::uint64_t size);

// value / floor, 0 without a floor.
double Ratio(double value, double floor);
double Median(const std::vector<double>& values);

// A goal judged on an interval can be neither met nor missed: the interval
// straddles it, and more clicks would be needed to tell.
enum class Outcome { Met, Missed, CannotTell };

struct Verdict {
  std::string goal;  // what was asked, in words
  bool met = false;  // outcome == Outcome::Met
  Outcome outcome = Outcome::Missed;
  std::string detail;                     // the figures it was judged on
  std::optional<RatioInterval> interval;  // the click goals': the ratio and how sure it is
};
// "met", "missed", "cannot tell at this many clicks".
const char* OutcomeName(Outcome outcome);
// Met when the whole interval is at or under the goal, missed when the whole
// of it is over, and cannot tell when it straddles the goal.
Outcome OutcomeOf(const RatioInterval& interval, double goal);
// Linux: against the toolkit floor and every peer; Wine: against the Win32 floor.
Verdict StartupVerdict(const PlatformResults& platform);

// The floor a platform's clicks are judged against.
const char* ClickFloorName(const PlatformResults& platform);
std::optional<double> P99Of(const ClickBlock& block, Spacing spacing);
// Each block's click times of one spacing, an empty one where the block failed.
std::vector<std::vector<double>> BlockValues(const ClickSubject& subject, Spacing spacing);
Verdict ClickVerdict(const PlatformResults& platform, Spacing spacing);
Verdict BurstVerdict(const PlatformResults& platform);

// Everything that kept the run from measuring what it should, one line each;
// empty when every section measured.
std::vector<std::string> MeasurementFailures(const Results& results);

}  // namespace qm47::bench
