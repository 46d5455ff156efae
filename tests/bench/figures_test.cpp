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
  EXPECT_EQ(
      PairedRatios(Series("qm47", Role::Program, row.program), Series("other", Role::Floor, row.other), row.figure),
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
    for (const Round& round : program) {
      rounds.push_back(
          {*round.mapped * mappedScale, readyScale ? std::optional<double>(*round.ready * *readyScale) : kFailed});
    }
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
  double toolkitScale;                                // of ready
  double toolkitMappedScale;                          // of mapped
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

// A hand-made block of click times (ms): `count` values evenly from `from`
// to `to`, the largest `slow` of them made `slowValue` (a tail).
struct HandBlock {
  std::size_t count;
  double from, to;
  std::size_t slow = 0;
  double slowValue = 0;
};

std::vector<double> ValuesOf(const HandBlock& block) {
  std::vector<double> values;
  for (std::size_t i = 0; i < block.count; ++i) {
    values.push_back(block.count == 1 ? block.from
                                      : block.from + (block.to - block.from) * static_cast<double>(i) /
                                                         static_cast<double>(block.count - 1));
  }
  for (std::size_t i = 0; i < block.slow && i < values.size(); ++i) values[values.size() - 1 - i] = block.slowValue;
  return values;
}

// The program's and the toolkit floor's clicks, both spacings alike.
PlatformResults HandClicks(const std::vector<HandBlock>& program, const std::vector<HandBlock>& floor) {
  const auto subject = [](const std::string& name, Role role, const std::vector<HandBlock>& blocks) {
    ClickSubject made;
    made.name = made.label = name;
    made.role = role;
    for (const HandBlock& hand : blocks) {
      ClickBlock block;
      block.backToBack.milliseconds = ValuesOf(hand);
      block.spaced = block.backToBack;
      made.blocks.push_back(block);
    }
    return made;
  };
  PlatformResults platform;
  platform.name = "linux";
  platform.clicks.subjects = {subject("qm47", Role::Program, program), subject(kToolkitFloor, Role::Floor, floor)};
  return platform;
}

std::vector<HandBlock> Blocks(std::size_t blocks, const HandBlock& each) {
  return std::vector<HandBlock>(blocks, each);
}

// What the floor's clicks are in most rows: 3 blocks of 200, 1 to 2 ms.
const std::vector<HandBlock> kSteadyFloor = Blocks(3, {200, 1.0, 2.0});

struct ClickCase {
  const char* name;
  std::vector<HandBlock> program, floor;
  Outcome outcome;
};

class ClickVerdictTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickVerdictTest, JudgesThePooledP99RatioByItsInterval) {
  const ClickCase& row = GetParam();
  const PlatformResults platform = HandClicks(row.program, row.floor);
  for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
    const Verdict verdict = ClickVerdict(platform, spacing);
    EXPECT_EQ(OutcomeName(verdict.outcome), std::string(OutcomeName(row.outcome)))
        << verdict.goal << ": " << verdict.detail;
    EXPECT_EQ(verdict.met, row.outcome == Outcome::Met) << verdict.detail;
    ASSERT_TRUE(verdict.interval.has_value());
    EXPECT_LE(verdict.interval->low, verdict.interval->ratio) << verdict.detail;
    EXPECT_GE(verdict.interval->high, verdict.interval->ratio) << verdict.detail;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Goals, ClickVerdictTest,
    ::testing::Values(
        ClickCase{"AsFastAsTheFloor", Blocks(3, {200, 1.0, 2.0}), kSteadyFloor, Outcome::Met},
        ClickCase{"ATenthSlowerIsClearlyWithin", Blocks(3, {200, 1.1, 2.2}), kSteadyFloor, Outcome::Met},
        ClickCase{"HalfAgainAsSlowIsClearlyOver", Blocks(3, {200, 1.5, 3.0}), kSteadyFloor, Outcome::Missed},
        // The p99 of 20 is the largest: whether a resample holds the one
        // slow click decides it, so the interval runs from 1.0 to 1.5.
        ClickCase{"OneSlowClickOfTwentyCannotTell", {{20, 1.0, 2.0, 1, 3.0}}, {{20, 1.0, 2.0}}, Outcome::CannotTell},
        // The same program, with ten times the clicks: a tail of 5% is its p99.
        ClickCase{"AFrequentTailIsClearlyOver", Blocks(10, {200, 1.0, 2.0, 10, 3.0}), Blocks(10, {200, 1.0, 2.0}),
                  Outcome::Missed},
        // Block 1's p99 (its second-largest click) is the tail: 2x alone;
        // two slow clicks of 1000 are no p99's.
        ClickCase{"OneBlocksTailIsNotThePooledP99",
                  [] {
                    auto blocks = Blocks(10, {100, 1.0, 2.0});
                    blocks[0].slow = 2;
                    blocks[0].slowValue = 4.0;
                    return blocks;
                  }(),
                  Blocks(10, {100, 1.0, 2.0}), Outcome::Met},
        // Two blocks of three are as fast as the floor, so the median of the
        // ratios paired by block is 1.0; pooled, a fifth of one block's
        // clicks are 7% of all, and over the p99.
        ClickCase{"ASlowBlockIsNotOutvoted",
                  {{100, 1.0, 2.0}, {100, 1.0, 2.0}, {100, 1.0, 2.0, 20, 3.0}},
                  Blocks(3, {100, 1.0, 2.0}),
                  Outcome::Missed}),
    RowName());

// The rows above that a single block would have judged otherwise do mislead
// there: judged on its first block alone, each goes the other way.
TEST(ClickVerdictTest, ASingleBlocksP99WouldHaveMisled) {
  std::vector<HandBlock> tailed = Blocks(10, {100, 1.0, 2.0});
  tailed[0].slow = 2;
  tailed[0].slowValue = 4.0;
  const auto floor = Blocks(10, {100, 1.0, 2.0});
  const auto firstBlock = [](const std::vector<HandBlock>& blocks) { return std::vector<HandBlock>{blocks.front()}; };
  EXPECT_EQ(ClickVerdict(HandClicks(tailed, floor), Spacing::BackToBack).outcome, Outcome::Met);
  const Verdict alone = ClickVerdict(HandClicks(firstBlock(tailed), firstBlock(floor)), Spacing::BackToBack);
  EXPECT_NE(alone.outcome, Outcome::Met) << alone.detail;
  EXPECT_NEAR(alone.interval->ratio, 2.0, 0.05) << alone.detail;
}

TEST(ClickVerdictTest, TheSameClicksGiveTheSameInterval) {
  const PlatformResults platform = HandClicks({{20, 1.0, 2.0, 1, 3.0}}, {{20, 1.0, 2.0}});
  const Verdict first = ClickVerdict(platform, Spacing::BackToBack);
  const Verdict again = ClickVerdict(platform, Spacing::BackToBack);
  ASSERT_TRUE(first.interval && again.interval);
  EXPECT_EQ(first.interval->low, again.interval->low);
  EXPECT_EQ(first.interval->high, again.interval->high);
  EXPECT_EQ(first.interval->shareWithinGoal, again.interval->shareWithinGoal);
  EXPECT_LT(first.interval->low, first.interval->high) << "a straddling interval has width";
}

// The clicks a verdict rests on are those of the blocks where both ran.
TEST(ClickVerdictTest, CountsTheClicksOfThePairedBlocks) {
  PlatformResults platform = HandClicks(Blocks(3, {200, 1.0, 2.0}), Blocks(3, {150, 1.0, 2.0}));
  platform.clicks.subjects[1].blocks[2].reset();
  const Verdict verdict = ClickVerdict(platform, Spacing::BackToBack);
  ASSERT_TRUE(verdict.interval.has_value());
  EXPECT_EQ(verdict.interval->blocks, 2U);
  EXPECT_EQ(verdict.interval->numeratorValues, 400U);
  EXPECT_EQ(verdict.interval->denominatorValues, 300U);
}

TEST(ClickVerdictTest, NoPairIsNoVerdict) {
  PlatformResults platform = HandClicks(Blocks(2, {100, 1.0, 2.0}), Blocks(2, {100, 1.0, 2.0}));
  platform.clicks.subjects[0].blocks[0].reset();
  platform.clicks.subjects[1].blocks[1].reset();
  const Verdict verdict = ClickVerdict(platform, Spacing::BackToBack);
  EXPECT_FALSE(verdict.met);
  EXPECT_FALSE(verdict.interval.has_value()) << verdict.detail;
}

TEST(ClickVerdictTest, ALostClickFailsTheGoal) {
  PlatformResults platform = HandClicks(Blocks(2, {200, 1.0, 2.0}), Blocks(2, {200, 1.0, 2.0}));
  platform.clicks.subjects[0].blocks[1]->spaced.lost = 1;
  EXPECT_TRUE(ClickVerdict(platform, Spacing::BackToBack).met);
  EXPECT_EQ(ClickVerdict(platform, Spacing::Spaced).outcome, Outcome::Missed);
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
  std::vector<desktop::OtherWindow> mapped;
  std::vector<std::string> seen;
};

class OtherWindowsTest : public ::testing::TestWithParam<OtherWindowsCase> {};

TEST_P(OtherWindowsTest, OnlyWhatAUserSeesCounts) { EXPECT_EQ(WindowsAUserSees(GetParam().mapped), GetParam().seen); }

INSTANTIATE_TEST_SUITE_P(
    Windows, OtherWindowsTest,
    ::testing::Values(
        OtherWindowsCase{"None", {}, {}},
        OtherWindowsCase{
            "AFirstRunDialog", {{"Welcome", desktop::WindowGeometry{10, 10, 320, 200}}}, {"'Welcome' 320x200"}},
        OtherWindowsCase{"AHelperOfAPixel", {{"", desktop::WindowGeometry{0, 0, 1, 1}}}, {}},
        OtherWindowsCase{"AHelperOfFourPixels", {{"", desktop::WindowGeometry{0, 0, 4, 4}}}, {}},
        OtherWindowsCase{"ANarrowButTallWindow", {{"Tips", desktop::WindowGeometry{0, 0, 4, 300}}}, {"'Tips' 4x300"}},
        // Wine maps and unmaps a window of its own while it makes a prefix.
        OtherWindowsCase{"AWindowGoneAgain", {{"", std::nullopt}}, {}},
        OtherWindowsCase{"AGoneOneBesideADialog",
                         {{"", std::nullopt}, {"Welcome", desktop::WindowGeometry{10, 10, 320, 200}}},
                         {"'Welcome' 320x200"}}),
    RowName());

}  // namespace
}  // namespace qm47::test
