#include "results.h"

namespace qm47::bench {
namespace {

template <typename Field>
std::vector<double> Collect(const std::vector<std::optional<StartupRun>>& rounds, Field field) {
  std::vector<double> values;
  for (const auto& run : rounds) {
    if (run)
      if (const std::optional<double> value = field(*run)) values.push_back(*value);
  }
  return values;
}

std::optional<double> FigureOf(const StartupRun& run, Figure figure) {
  return figure == Figure::Mapped ? std::optional<double>(run.mapped) : run.ready;
}

}  // namespace

std::vector<double> StartupSeries::Mapped() const {
  return Collect(rounds, [](const StartupRun& run) { return std::optional<double>(run.mapped); });
}
std::vector<double> StartupSeries::Ready() const {
  return Collect(rounds, [](const StartupRun& run) { return run.ready; });
}
std::vector<double> StartupSeries::Resident() const {
  return Collect(rounds, [](const StartupRun& run) { return run.residentKilobytes; });
}

const StartupSeries* StartupComparison::Find(const std::string& name) const {
  for (const auto& one : series)
    if (one.name == name) return &one;
  return nullptr;
}

std::vector<double> PairedRatios(const StartupSeries& program, const StartupSeries& other, Figure figure) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < program.rounds.size() && round < other.rounds.size(); ++round) {
    const auto& mine = program.rounds[round];
    const auto& theirs = other.rounds[round];
    if (!mine || !theirs) continue;
    const auto numerator = FigureOf(*mine, figure);
    const auto denominator = FigureOf(*theirs, figure);
    if (numerator && denominator && *denominator > 0) ratios.push_back(*numerator / *denominator);
  }
  return ratios;
}

TimedSeries ClickSubject::Pooled(Spacing spacing) const {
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

const ClickSubject* ClickComparison::Find(const std::string& name) const {
  for (const auto& one : subjects)
    if (one.name == name) return &one;
  return nullptr;
}

std::vector<double> PairedBlockRatios(const ClickSubject& program, const ClickSubject& other,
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
