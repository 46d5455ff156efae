#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace qm47::bench {
namespace {

std::size_t Rank(std::size_t count, double fraction) {
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(count)));
  return std::clamp<std::size_t>(rank, 1, count);
}

double NearestRank(const std::vector<double>& sorted, double fraction) {
  return sorted[Rank(sorted.size(), fraction) - 1];
}

// The same rank as Summarize's p99, without sorting the whole series.
double P99InPlace(std::vector<double>& values) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(Rank(values.size(), 0.99) - 1);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// std::mt19937_64's output is the same everywhere, unlike the standard
// distributions': the modulo's bias is under 1e-15 for any block we make.
std::size_t Draw(std::mt19937_64& engine, std::size_t count) {
  return static_cast<std::size_t>(engine() % static_cast<std::uint64_t>(count));
}

void AppendResampled(const std::vector<double>& block, std::mt19937_64& engine, std::vector<double>& into) {
  for (std::size_t i = 0; i < block.size(); ++i) into.push_back(block[Draw(engine, block.size())]);
}

}  // namespace

Summary Summarize(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.size(), NearestRank(values, 0.5), NearestRank(values, 0.99), values.front(), values.back()};
}

RatioInterval PooledP99Ratio(const std::vector<std::vector<double>>& numeratorBlocks,
                             const std::vector<std::vector<double>>& denominatorBlocks, double goal) {
  std::vector<const std::vector<double>*> numerators, denominators;
  for (std::size_t i = 0; i < numeratorBlocks.size() && i < denominatorBlocks.size(); ++i) {
    if (numeratorBlocks[i].empty() || denominatorBlocks[i].empty()) continue;
    numerators.push_back(&numeratorBlocks[i]);
    denominators.push_back(&denominatorBlocks[i]);
  }
  RatioInterval interval;
  interval.blocks = numerators.size();
  std::vector<double> top, bottom;
  for (std::size_t i = 0; i < interval.blocks; ++i) {
    top.insert(top.end(), numerators[i]->begin(), numerators[i]->end());
    bottom.insert(bottom.end(), denominators[i]->begin(), denominators[i]->end());
  }
  interval.numeratorValues = top.size();
  interval.denominatorValues = bottom.size();
  if (top.empty()) return interval;
  const double denominator = P99InPlace(bottom);
  if (denominator <= 0) return interval;
  interval.ratio = P99InPlace(top) / denominator;

  std::mt19937_64 engine(0x51'4d'34'37);  // fixed: the same values, the same interval
  std::vector<double> ratios;
  ratios.reserve(kResamples);
  std::size_t within = 0;
  for (std::size_t resample = 0; resample < kResamples; ++resample) {
    top.clear();
    bottom.clear();
    for (std::size_t i = 0; i < interval.blocks; ++i) {
      AppendResampled(*numerators[i], engine, top);
      AppendResampled(*denominators[i], engine, bottom);
    }
    const double ratio = P99InPlace(top) / P99InPlace(bottom);
    ratios.push_back(ratio);
    if (ratio <= goal) ++within;
  }
  std::sort(ratios.begin(), ratios.end());
  interval.low = NearestRank(ratios, 0.025);
  interval.high = NearestRank(ratios, 0.975);
  interval.shareWithinGoal = static_cast<double>(within) / static_cast<double>(kResamples);
  return interval;
}

}  // namespace qm47::bench
