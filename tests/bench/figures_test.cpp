// The bench's reading of its start-up figures: ratios pair the program with
// the other of the same round only, and the goal is judged on the median of
// those, against the toolkit floor and every peer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "goals.h"
#include "results.h"

namespace qm47::test {
namespace {

// What is tested here is the bench's own.
using namespace qm47::bench;

// One series from its rounds: a mapped time, a ready time or none (a peer),
// or no run at all (a failed one).
struct Round {
  std::optional<double> mapped, ready;
};

StartupSeries series(const std::string& name, Role role, const std::vector<Round>& rounds) {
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
  EXPECT_EQ(pairedRatios(series("qm47", Role::Program, row.program), series("other", Role::Floor, row.other),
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
    [](const auto& row) { return std::string(row.param.name); });

// The program's rounds, and each other's as the same rounds scaled: a ratio
// of 1 / scale in every round. The toolkit floor's mapped time has a scale
// of its own: a Qt program may map sooner and still be ready later.
PlatformResults linuxResults(double toolkitScale, double toolkitMappedScale,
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
  platform.startup.series = {series("qm47", Role::Program, program),
                             series(kToolkitFloor, Role::Floor, scaled(toolkitMappedScale, toolkitScale)),
                             series("xlib", Role::Floor, scaled(10, 10))};
  for (const auto& [name, scale] : peers) {
    if (scale == 0) {
      StartupSeries missing = series(name, Role::Peer, {});
      missing.missing = "not installed";
      platform.startup.series.push_back(missing);
    } else {
      platform.startup.series.push_back(series(name, Role::Peer, scaled(scale, std::nullopt)));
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
  const StartupVerdict verdict = startupVerdict(linuxResults(row.toolkitScale, row.toolkitMappedScale, row.peers));
  EXPECT_EQ(verdict.met, row.met) << verdict.goal << ": " << verdict.detail;
}

INSTANTIATE_TEST_SUITE_P(
    Goals, StartupVerdictTest,
    ::testing::Values(
        // 1 / 0.95 = 1.05x the toolkit floor, peers 4 and 3 times slower.
        VerdictCase{"WithinTheFloorAndAheadOfThePeers", 0.95, 0.95, {{"cutecom", 4}, {"gtkterm", 3}}, true},
        VerdictCase{"ExactlyAtTheLimit", 1 / kToolkitRatioGoal, 1, {{"cutecom", 4}}, true},
        VerdictCase{"SlowerThanTheFloorAllows", 0.8, 0.8, {{"cutecom", 4}, {"gtkterm", 3}}, false},
        // Ready is what counts against the floor: mapping later is not held against it...
        VerdictCase{"TheFloorMapsSoonerButIsReadyNoSooner", 1.0, 0.7, {{"cutecom", 4}}, true},
        // ...nor mapping sooner for it.
        VerdictCase{"TheFloorMapsLaterButIsReadySooner", 0.8, 1.3, {{"cutecom", 4}}, false},
        VerdictCase{"OnePeerMapsFirst", 1.0, 1.0, {{"cutecom", 4}, {"gtkterm", 0.9}}, false},
        VerdictCase{"AMissingPeerIsNotHeldAgainstIt", 1.0, 1.0, {{"cutecom", 4}, {"gtkterm", 0}}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StartupVerdictTest, NoPairWithTheFloorIsNoVerdict) {
  PlatformResults platform = linuxResults(1.0, 1.0, {});
  platform.startup.series[1].rounds.assign(3, std::nullopt);
  EXPECT_FALSE(startupVerdict(platform).met);
}

TEST(StartupVerdictTest, WineIsJudgedAgainstTheWin32Floor) {
  for (const auto& [floorScale, met] : {std::pair{0.6, true}, std::pair{0.4, false}}) {
    PlatformResults platform;
    platform.name = "wine";
    platform.startup.series = {series("QM47.exe", Role::Program, {{200, 250}}),
                               series(kWin32Floor, Role::Floor, {{200 * floorScale, 250 * floorScale}})};
    EXPECT_EQ(startupVerdict(platform).met, met) << "program / floor = " << 1 / floorScale;
  }
}

}  // namespace
}  // namespace qm47::test
