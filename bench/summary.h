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

}  // namespace qm47::bench
