#include "summary.h"

#include <algorithm>
#include <cmath>

namespace qm47::bench {
namespace {

double NearestRank(const std::vector<double>& sorted, double fraction) {
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

Summary Summarize(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.size(), NearestRank(values, 0.5), NearestRank(values, 0.99), values.front(), values.back()};
}

}  // namespace qm47::bench
