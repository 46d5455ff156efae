#include "goals.h"

#include <cstdio>

#include "summary.h"

namespace qm47::bench {
namespace {

std::string fixed(double value) {
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%.2f", value));
  return text;
}

// The floor's verdict: met when the median paired ratio of ready is within `limit`.
StartupVerdict againstFloor(const StartupComparison& startup, const char* floorName, double limit) {
  StartupVerdict verdict;
  verdict.goal = "ready within " + fixed(limit) + "x " + floorName + " (median of the paired ratios)";
  const StartupSeries* floor = startup.find(floorName);
  const auto ratios = floor ? pairedRatios(startup.program(), *floor, Figure::Ready) : std::vector<double>{};
  if (ratios.empty()) {
    verdict.detail = std::string("no pair with ") + floorName;
    return verdict;
  }
  verdict.met = median(ratios) <= limit;
  verdict.detail = fixed(median(ratios)) + "x " + floorName;
  return verdict;
}

}  // namespace

double ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

double median(const std::vector<double>& values) { return summarize(values).median; }

StartupVerdict startupVerdict(const PlatformResults& platform) {
  const StartupComparison& startup = platform.startup;
  if (platform.name == "wine") return againstFloor(startup, kWin32Floor, kWin32FloorRatioGoal);

  StartupVerdict verdict = againstFloor(startup, kToolkitFloor, kToolkitRatioGoal);
  verdict.goal += ", and mapped before every peer (median of the paired ratios below 1)";
  for (const auto& peer : startup.series) {
    if (peer.role != Role::Peer) continue;
    if (!peer.missing.empty()) {
      verdict.detail += "; " + peer.name + " missing";
      continue;
    }
    const auto ratios = pairedRatios(startup.program(), peer, Figure::Mapped);
    if (ratios.empty()) {
      verdict.met = false;
      verdict.detail += "; no pair with " + peer.name;
      continue;
    }
    verdict.met = verdict.met && median(ratios) < 1.0;
    verdict.detail += "; " + fixed(median(ratios)) + "x " + peer.name;
  }
  return verdict;
}

double clickP99Difference(const ClickComparison& clicks) {
  return summarize(clicks.program.milliseconds).p99 - summarize(clicks.windowFloor.milliseconds).p99;
}

bool clickGoalMet(const ClickComparison& clicks) {
  return clickP99Difference(clicks) <= kClickP99GoalMs && clicks.program.lost == 0 && clicks.program.extra == 0;
}

}  // namespace qm47::bench
