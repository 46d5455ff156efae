// The bench's reading of its figures: ratios pair the program with the other
// of the same round or block only, and the goals are judged on the median of
// those, against the toolkit floor and every peer; and what makes a run one
// that did not measure.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "goals.h"
#include "other_windows.h"
#include "results.h"
#include "row_name.h"

namespace qm47::test {
namespace {

// What is tested here is the bench's own.
using namespace qm47::bench;

// One series from its rounds: a mapped time, a ready time or none (a peer),
// or no run at all (a failed one).
struct Round {
  std::optional<double> mapped, ready;
};

StartupSeries Series(const std::string& name, Role role, const std::vector<Round>& rounds) {
  StartupSeries made;
  made.name = made.label = name;
  made.role = role;
  for (const Round& round : rounds) {
    if (!round.mapped) {
      made.rounds.emplace_back();
      continue;
    }
    made.rounds.push_back(StartupRun{*round.mapped, round.ready, std::nullopt});
  }
  return made;
}

constexpr std::optional<double> kFailed = std::nullopt;

struct PairingCase {
  const char* name;
  std::vector<Round> program, other;
  Figure figure;
  std::vector<double> ratios;
};

class PairedRatiosTest : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PairedRatiosTest, DivideTheProgramsFigureByTheOthersOfTheSameRound) {
  const PairingCase& row = GetParam();
  EXPECT_EQ(PairedRatios(Series("qm47", Role::Program, row.program), Series("other", Role::Floor, row.other),
                         row.figure),
            row.ratios);
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, PairedRatiosTest,
    ::testing::Values(
        PairingCase{"EveryRoundPairs", {{10, 12}, {20, 24}}, {{5, 6}, {40, 48}}, Figure::Ready, {2.0, 0.5}},
        PairingCase{"MappedIsPairedOnItsOwn", {{10, 30}, {20, 24}}, {{5, 6}, {40, 48}}, Figure::Mapped, {2.0, 0.5}},
        PairingCase{"AFailedRunLeavesItsRoundUnpairedOnBothSides",
                    {{10, 10}, {kFailed, kFailed}, {30, 30}},
                    {{5, 5}, {10, 10}, {kFailed, kFailed}},
                    Figure::Ready,
                    {2.0}},
        PairingCase{"APeerHasNoReadyToPairWith", {{10, 12}}, {{40, kFailed}}, Figure::Ready, {}}),
    RowName());

// The program's rounds, and each other's as the same rounds scaled: a ratio
// of 1 / scale in every round. The toolkit floor's mapped time has a scale
// of its own: a Qt program may map sooner and still be ready later.
PlatformResults LinuxResults(double toolkitScale, double toolkitMappedScale,
                             const std::vector<std::pair<std::string, double>>& peers) {
  const std::vector<Round> program = {{40, 50}, {44, 55}, {36, 45}};
  auto scaled = [&](double mappedScale, std::optional<double> readyScale) {
    std::vector<Round> rounds;
    for (const Round& round : program)
      rounds.push_back({*round.mapped * mappedScale,
                        readyScale ? std::optional<double>(*round.ready * *readyScale) : kFailed});
    return rounds;
  };
  PlatformResults platform;
  platform.name = "linux";
  platform.startup.series = {Series("qm47", Role::Program, program),
                             Series(kToolkitFloor, Role::Floor, scaled(toolkitMappedScale, toolkitScale)),
                             Series("xlib", Role::Floor, scaled(10, 10))};
  for (const auto& [name, scale] : peers) {
    if (scale == 0) {
      StartupSeries missing = Series(name, Role::Peer, {});
      missing.missing = "not installed";
      platform.startup.series.push_back(missing);
    } else {
      platform.startup.series.push_back(Series(name, Role::Peer, scaled(scale, std::nullopt)));
    }
  }
  return platform;
}

struct VerdictCase {
  const char* name;
  double toolkitScale;        // of ready
  double toolkitMappedScale;  // of mapped
  std::vector<std::pair<std::string, double>> peers;  // scale 0: not installed
  bool met;
};

class StartupVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(StartupVerdictTest, JudgesTheToolkitFloorAndEveryPeer) {
  const VerdictCase& row = GetParam();
  const Verdict verdict = StartupVerdict(LinuxResults(row.toolkitScale, row.toolkitMappedScale, row.peers));
  EXPECT_EQ(verdict.met, row.met) << verdict.goal << ": " << verdict.detail;
}

INSTANTIATE_TEST_SUITE_P(
    Goals, StartupVerdictTest,
    ::testing::Values(
        // 1 / 0.97 = 1.03x the toolkit floor, peers 4 and 3 times slower.
        VerdictCase{"WithinTheFloorAndAheadOfThePeers", 0.97, 0.97, {{"cutecom", 4}, {"gtkterm", 3}}, true},
        VerdictCase{"ExactlyAtBothLimits", 1 / kToolkitReadyGoal, 1 / kToolkitMappedGoal, {{"cutecom", 4}}, true},
        VerdictCase{"SlowerThanTheFloorAllows", 0.8, 0.8, {{"cutecom", 4}, {"gtkterm", 3}}, false},
        // Each figure is judged on its own: mapping late is not made up for by being ready soon...
        VerdictCase{"ReadyInTimeButMappedLate", 1.0, 0.85, {{"cutecom", 4}}, false},
        // ...nor being ready late by mapping soon.
        VerdictCase{"MappedInTimeButReadyLate", 0.9, 1.3, {{"cutecom", 4}}, false},
        // 1.08x is within the goal for mapped, not for ready.
        VerdictCase{"MappedAndReadyHaveGoalsOfTheirOwn", 1 / 1.04, 1 / 1.08, {{"cutecom", 4}}, true},
        VerdictCase{"ReadyAt108IsTooLate", 1 / 1.08, 1 / 1.04, {{"cutecom", 4}}, false},
        VerdictCase{"OnePeerMapsFirst", 1.0, 1.0, {{"cutecom", 4}, {"gtkterm", 0.9}}, false},
        VerdictCase{"AMissingPeerIsNotHeldAgainstIt", 1.0, 1.0, {{"cutecom", 4}, {"gtkterm", 0}}, true}),
    RowName());

TEST(StartupVerdictTest, NoPairWithTheFloorIsNoVerdict) {
  PlatformResults platform = LinuxResults(1.0, 1.0, {});
  platform.startup.series[1].rounds.assign(3, std::nullopt);
  EXPECT_FALSE(StartupVerdict(platform).met);
}

TEST(StartupVerdictTest, WineIsJudgedAgainstTheWin32Floor) {
  for (const auto& [floorScale, met] : {std::pair{0.6, true}, std::pair{0.4, false}}) {
    PlatformResults platform;
    platform.name = "wine";
    platform.startup.series = {Series("QM47.exe", Role::Program, {{200, 250}}),
                               Series(kWin32Floor, Role::Floor, {{200 * floorScale, 250 * floorScale}})};
    EXPECT_EQ(StartupVerdict(platform).met, met) << "program / floor = " << 1 / floorScale;
  }
}

// Click blocks of the program and a floor, from the p99 (ms) of each block's
// series (both spacings alike); a p99 of 0 is a failed block.
PlatformResults ClickResults(const std::vector<double>& programP99s, const std::vector<double>& floorP99s) {
  const auto subject = [](const std::string& name, Role role, const std::vector<double>& p99s) {
    ClickSubject made;
    made.name = made.label = name;
    made.role = role;
    for (const double p99 : p99s) {
      if (p99 == 0) {
        made.blocks.emplace_back();
        continue;
      }
      ClickBlock block;
      block.backToBack.milliseconds = {p99 / 4, p99};
      block.spaced = block.backToBack;
      block.burst.clicks = 2;
      block.burst.expected = block.burst.received = "XY";
      block.burst.deliverSeconds = p99 / 1000;  // a slower click, a slower burst
      made.blocks.push_back(block);
    }
    return made;
  };
  PlatformResults platform;
  platform.name = "linux";
  platform.clicks.subjects = {subject("qm47", Role::Program, programP99s),
                              subject(kToolkitFloor, Role::Floor, floorP99s)};
  return platform;
}

struct ClickCase {
  const char* name;
  std::vector<double> program, floor;  // p99 of each block
  bool met;
};

class ClickVerdictTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickVerdictTest, JudgesTheP99RatioPairedByBlock) {
  const ClickCase& row = GetParam();
  const PlatformResults platform = ClickResults(row.program, row.floor);
  for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
    const Verdict verdict = ClickVerdict(platform, spacing);
    EXPECT_EQ(verdict.met, row.met) << verdict.goal << ": " << verdict.detail;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Goals, ClickVerdictTest,
    ::testing::Values(ClickCase{"AsFastAsTheFloor", {1, 1, 1}, {1, 1, 1}, true},
                      ClickCase{"ExactlyAtTheLimit", {1.25, 2.5, 5}, {1, 2, 4}, true},
                      ClickCase{"OverTheLimitInMostBlocks", {1.3, 1.3, 1}, {1, 1, 1}, false},
                      // One slow block is one block: the median of the pairs judges.
                      ClickCase{"OneSlowBlockOfThree", {5, 1, 1}, {1, 1, 1}, true},
                      // Pooled, the floor's slow block would hide the program's; paired, it cannot.
                      ClickCase{"PairedNotPooled", {2, 2, 9}, {1, 1, 10}, false},
                      ClickCase{"AFailedBlockPairsWithNothing", {0, 1, 1}, {9, 1, 1}, true},
                      ClickCase{"NoPairIsNoVerdict", {0, 1}, {1, 0}, false}),
    RowName());

TEST(ClickVerdictTest, ALostClickFailsTheGoal) {
  PlatformResults platform = ClickResults({1, 1}, {1, 1});
  platform.clicks.subjects[0].blocks[1]->spaced.lost = 1;
  EXPECT_TRUE(ClickVerdict(platform, Spacing::BackToBack).met);
  EXPECT_FALSE(ClickVerdict(platform, Spacing::Spaced).met);
}

TEST(BurstVerdictTest, NeedsEveryByteInOrderAndTheFloorsPace) {
  EXPECT_TRUE(BurstVerdict(ClickResults({1, 1}, {1, 1})).met);
  // A burst at 1 / 1.3 of the floor's pace.
  EXPECT_FALSE(BurstVerdict(ClickResults({1.3, 1.3}, {1, 1})).met);
  PlatformResults doubled = ClickResults({1, 1}, {1, 1});
  doubled.clicks.subjects[0].blocks[0]->burst.received = "XYY";
  EXPECT_FALSE(BurstVerdict(doubled).met);
}

// What a run that could not measure is, each with its reason; a goal not met is not one.
struct FailureCase {
  const char* name;
  std::function<void(Results&)> spoil;
  const char* reason;  // part of the one failure expected; nullptr for none
};

class MeasurementFailuresTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MeasurementFailuresTest, NameWhatKeptTheRunFromMeasuring) {
  const FailureCase& row = GetParam();
  Results results;
  results.native = ClickResults({1, 1}, {1, 1});
  results.native.startup = LinuxResults(1, 1, {{"cutecom", 0}}).startup;
  results.wine.name = "wine";
  results.wine.skipped = "left out (--smoke)";
  results.wine.leftOutByChoice = true;
  row.spoil(results);
  const std::vector<std::string> failures = MeasurementFailures(results);
  if (row.reason == nullptr) {
    EXPECT_TRUE(failures.empty()) << failures.front();
    return;
  }
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_NE(failures.front().find(row.reason), std::string::npos) << failures.front();
}

INSTANTIATE_TEST_SUITE_P(
    Sections, MeasurementFailuresTest,
    ::testing::Values(
        FailureCase{"EverythingMeasured", [](Results&) {}, nullptr},
        FailureCase{"AGoalNotMetIsAFigure",
                    [](Results& r) { r.native.clicks.subjects[0].blocks[0]->backToBack.milliseconds = {99, 99}; },
                    nullptr},
        FailureCase{"WineFailedToMeasure",
                    [](Results& r) {
                      r.wine.skipped = "QM47.exe (Wine) took no click within 60000 ms";
                      r.wine.leftOutByChoice = false;
                    },
                    "took no click"},
        FailureCase{"AStartUpRunFailed",
                    [](Results& r) { r.native.startup.series[1].failures.push_back("bytes it did not send"); },
                    "bytes it did not send"},
        FailureCase{"AClickBlockFailed",
                    [](Results& r) { r.native.clicks.subjects[1].failures.push_back("showed no window"); },
                    "showed no window"},
        FailureCase{"BytesNoClickAskedFor",
                    [](Results& r) { r.native.clicks.subjects[0].blocks[0]->backToBack.extra = 3; },
                    "3 bytes came that no click asked for"},
        FailureCase{"BytesBeforeABurst", [](Results& r) { r.native.clicks.subjects[0].blocks[1]->burst.before = 6880; },
                    "6880 bytes on the line before its first click"},
        FailureCase{"TheFloorsBurstLostBytes",
                    [](Results& r) { r.native.clicks.subjects[1].blocks[0]->burst.received = "X"; },
                    "received 1 bytes for 2 clicks"},
        FailureCase{"SomethingLeftRunning", [](Results& r) { r.leftRunning.push_back("wineserver"); },
                    "left running at the end: wineserver"}),
    RowName());

// What a program mapped beside its main window at its first start: only what
// a user would see there makes the bench refuse to time it.
struct OtherWindowsCase {
  const char* name;
  std::vector<desktop::XSession::OtherWindow> mapped;
  std::vector<std::string> seen;
};

class OtherWindowsTest : public ::testing::TestWithParam<OtherWindowsCase> {};

TEST_P(OtherWindowsTest, OnlyWhatAUserSeesCounts) {
  EXPECT_EQ(WindowsAUserSees(GetParam().mapped), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, OtherWindowsTest,
    ::testing::Values(OtherWindowsCase{"None", {}, {}},
                      OtherWindowsCase{"AFirstRunDialog", {{"Welcome", desktop::WindowGeometry{10, 10, 320, 200}}},
                                       {"'Welcome' 320x200"}},
                      OtherWindowsCase{"AHelperOfAPixel", {{"", desktop::WindowGeometry{0, 0, 1, 1}}}, {}},
                      OtherWindowsCase{"AHelperOfFourPixels", {{"", desktop::WindowGeometry{0, 0, 4, 4}}}, {}},
                      OtherWindowsCase{"ANarrowButTallWindow", {{"Tips", desktop::WindowGeometry{0, 0, 4, 300}}},
                                       {"'Tips' 4x300"}},
                      // Wine maps and unmaps a window of its own while it makes a prefix.
                      OtherWindowsCase{"AWindowGoneAgain", {{"", std::nullopt}}, {}},
                      OtherWindowsCase{"AGoneOneBesideADialog",
                                       {{"", std::nullopt}, {"Welcome", desktop::WindowGeometry{10, 10, 320, 200}}},
                                       {"'Welcome' 320x200"}}),
    RowName());

}  // namespace
}  // namespace qm47::test
