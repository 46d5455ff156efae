#include "results.h"

namespace qm47::bench {
namespace {

template <typename Field>
std::vector<double> collect(const std::vector<std::optional<StartupRun>>& rounds, Field field) {
  std::vector<double> values;
  for (const auto& run : rounds)
    if (run)
      if (const std::optional<double> value = field(*run)) values.push_back(*value);
  return values;
}

std::optional<double> figureOf(const StartupRun& run, Figure figure) {
  return figure == Figure::Mapped ? std::optional<double>(run.mapped) : run.ready;
}

}  // namespace

std::vector<double> StartupSeries::mapped() const {
  return collect(rounds, [](const StartupRun& run) { return std::optional<double>(run.mapped); });
}
std::vector<double> StartupSeries::ready() const {
  return collect(rounds, [](const StartupRun& run) { return run.ready; });
}
std::vector<double> StartupSeries::resident() const {
  return collect(rounds, [](const StartupRun& run) { return run.residentKilobytes; });
}

const StartupSeries* StartupComparison::find(const std::string& name) const {
  for (const auto& one : series)
    if (one.name == name) return &one;
  return nullptr;
}

std::vector<double> pairedRatios(const StartupSeries& program, const StartupSeries& other, Figure figure) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < program.rounds.size() && round < other.rounds.size(); ++round) {
    const auto& mine = program.rounds[round];
    const auto& theirs = other.rounds[round];
    if (!mine || !theirs) continue;
    const auto numerator = figureOf(*mine, figure);
    const auto denominator = figureOf(*theirs, figure);
    if (numerator && denominator && *denominator > 0) ratios.push_back(*numerator / *denominator);
  }
  return ratios;
}

TimedSeries ClickSubject::pooled(Spacing spacing) const {
  TimedSeries all;
  for (const auto& block : blocks) {
    if (!block) continue;
    const TimedSeries& one = spacing == Spacing::BackToBack ? block->backToBack : block->spaced;
    all.milliseconds.insert(all.milliseconds.end(), one.milliseconds.begin(), one.milliseconds.end());
    all.lost += one.lost;
    all.extra += one.extra;
  }
  return all;
}

const ClickSubject* ClickComparison::find(const std::string& name) const {
  for (const auto& one : subjects)
    if (one.name == name) return &one;
  return nullptr;
}

std::vector<double> pairedBlockRatios(const ClickSubject& program, const ClickSubject& other,
                                      const std::function<std::optional<double>(const ClickBlock&)>& figure) {
  std::vector<double> ratios;
  for (std::size_t block = 0; block < program.blocks.size() && block < other.blocks.size(); ++block) {
    if (!program.blocks[block] || !other.blocks[block]) continue;
    const auto numerator = figure(*program.blocks[block]);
    const auto denominator = figure(*other.blocks[block]);
    if (numerator && denominator && *denominator > 0) ratios.push_back(*numerator / *denominator);
  }
  return ratios;
}

}  // namespace qm47::bench
