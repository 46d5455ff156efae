#pragma once
// What a series of measurements is reported as.

#include <cstddef>
#include <vector>

namespace qm47::bench {

struct Summary {
  std::size_t count = 0;
  double median = 0, p99 = 0, min = 0, max = 0;
};

// Percentiles by nearest rank, so each figure is one of the measured values.
Summary Summarize(std::vector<double> values);

// The p99 of one side's values of every block pooled over the other side's,
// and how far that ratio can be trusted: a 95% interval from resampling each
// block's values within that block (a block is one start of a program, and
// starts differ more than clicks of one start do), with a fixed seed, so
// that the same values give the same interval.
struct RatioInterval {
  double ratio = 0;  // of the measured values; 0 when either side has none
  double low = 0, high = 0;
  double shareWithinGoal = 0;  // of the resampled ratios at or under the goal
  std::size_t numeratorValues = 0, denominatorValues = 0, blocks = 0;
};
inline constexpr std::size_t kResamples = 2000;
// Blocks are paired by index: each side's blocks[i] is the same turn; a
// block empty on either side is left out on both.
RatioInterval PooledP99Ratio(const std::vector<std::vector<double>>& numeratorBlocks,
                             const std::vector<std::vector<double>>& denominatorBlocks, double goal);

}  // namespace qm47::bench
