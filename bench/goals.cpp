#include "goals.h"

#include "summary.h"

namespace qm47::bench {

double ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

double startupRatio(const StartupComparison& startup) {
  return ratio(summarize(startup.programReady).median, summarize(startup.floorReady).median);
}

double clickP99Difference(const ClickComparison& clicks) {
  return summarize(clicks.program.milliseconds).p99 - summarize(clicks.windowFloor.milliseconds).p99;
}

bool clickGoalMet(const ClickComparison& clicks) {
  return clickP99Difference(clicks) <= kClickP99GoalMs && clicks.program.lost == 0 && clicks.program.extra == 0;
}

}  // namespace qm47::bench
