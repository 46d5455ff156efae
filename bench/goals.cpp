#include "goals.h"

#include <cstdio>

#include "summary.h"

namespace qm47::bench {
namespace {

std::string Fixed(double value, int decimals = 2) {
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%.*f", decimals, value));
  return text;
}

// The goals judged on one figure have no interval: met or missed.
Verdict Settled(Verdict verdict) {
  verdict.outcome = verdict.met ? Outcome::Met : Outcome::Missed;
  return verdict;
}

// Met when the median paired ratio of `figure` is within `limit`; appends to `verdict`.
void JudgeAgainst(Verdict& verdict, const StartupComparison& startup, const char* floorName, Figure figure,
                  double limit) {
  const char* figureName = figure == Figure::Mapped ? "mapped" : "ready";
  const StartupSeries* floor = startup.Find(floorName);
  const auto ratios = floor ? PairedRatios(startup.Program(), *floor, figure) : std::vector<double>{};
  const std::string separator = verdict.detail.empty() ? "" : "; ";
  if (ratios.empty()) {
    verdict.met = false;
    verdict.detail += separator + "no " + figureName + " pair with " + floorName;
    return;
  }
  const Summary spread = Summarize(ratios);
  verdict.met = verdict.met && spread.median <= limit;
  verdict.detail += separator + figureName + " " + Fixed(spread.median) + "x " + floorName + " (" + Fixed(spread.min) +
                    " to " + Fixed(spread.max) + ")";
}

}  // namespace

std::string ExecutableSizeGoalText() {
  if (kExecutableSizeGoal % 1024 != 0) return "at most " + std::to_string(kExecutableSizeGoal) + " bytes";
  return "at most " + std::to_string(kExecutableSizeGoal / 1024) + " KiB";
}

bool ExecutableSizeGoalMet(std::uint64_t size) { return size <= kExecutableSizeGoal; }

double Ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

double Median(const std::vector<double>& values) { return Summarize(values).median; }

Verdict StartupVerdict(const PlatformResults& platform) {
  const StartupComparison& startup = platform.startup;
  Verdict verdict;
  verdict.met = true;
  if (platform.name == "wine") {
    verdict.goal =
        "ready within " + Fixed(kWin32FloorRatioGoal) + "x " + kWin32Floor + " (median of the paired ratios)";
    JudgeAgainst(verdict, startup, kWin32Floor, Figure::Ready, kWin32FloorRatioGoal);
    return Settled(verdict);
  }
  verdict.goal = "mapped within " + Fixed(kToolkitMappedGoal) + "x and ready within " + Fixed(kToolkitReadyGoal) +
                 "x " + kToolkitFloor + ", and mapped before every peer (medians of the paired ratios)";
  JudgeAgainst(verdict, startup, kToolkitFloor, Figure::Mapped, kToolkitMappedGoal);
  JudgeAgainst(verdict, startup, kToolkitFloor, Figure::Ready, kToolkitReadyGoal);
  for (const auto& peer : startup.series) {
    if (peer.role != Role::Peer) continue;
    if (!peer.missing.empty()) {
      verdict.detail += "; " + peer.name + " missing";
      continue;
    }
    const auto ratios = PairedRatios(startup.Program(), peer, Figure::Mapped);
    if (ratios.empty()) {
      verdict.met = false;
      verdict.detail += "; no pair with " + peer.name;
      continue;
    }
    verdict.met = verdict.met && Median(ratios) < 1.0;
    verdict.detail += "; mapped " + Fixed(Median(ratios)) + "x " + peer.name;
  }
  return Settled(verdict);
}

const char* ClickFloorName(const PlatformResults& platform) {
  return platform.name == "wine" ? kWin32ButtonsFloor : kToolkitFloor;
}

std::optional<double> P99Of(const ClickBlock& block, Spacing spacing) {
  const TimedSeries& series = spacing == Spacing::BackToBack ? block.backToBack : block.spaced;
  if (series.milliseconds.empty()) return std::nullopt;
  return Summarize(series.milliseconds).p99;
}

std::vector<std::vector<double>> BlockValues(const ClickSubject& subject, Spacing spacing) {
  std::vector<std::vector<double>> values;
  for (const auto& block : subject.blocks) {
    if (!block) {
      values.emplace_back();
      continue;
    }
    values.push_back(spacing == Spacing::BackToBack ? block->backToBack.milliseconds : block->spaced.milliseconds);
  }
  return values;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Met:
      return "met";
    case Outcome::Missed:
      return "missed";
    case Outcome::CannotTell:
      return "cannot tell at this many clicks";
  }
  return "";
}

Outcome OutcomeOf(const RatioInterval& interval, double goal) {
  if (interval.high <= goal) return Outcome::Met;
  if (interval.low > goal) return Outcome::Missed;
  return Outcome::CannotTell;
}

Verdict ClickVerdict(const PlatformResults& platform, Spacing spacing) {
  const char* floorName = ClickFloorName(platform);
  Verdict verdict;
  verdict.goal = std::string("p99 within ") + Fixed(kClickP99Goal) + "x " + floorName + "'s, " +
                 (spacing == Spacing::BackToBack ? "back to back" : "paced") +
                 " (the clicks of every block pooled; 95% interval from resampling each block's clicks), one byte "
                 "per click";
  const ClickComparison& clicks = platform.clicks;
  const ClickSubject* floor = clicks.subjects.empty() ? nullptr : clicks.Find(floorName);
  if (floor == nullptr) {
    verdict.detail = std::string("no ") + floorName + " to compare with";
    return verdict;
  }
  const RatioInterval interval =
      PooledP99Ratio(BlockValues(clicks.Program(), spacing), BlockValues(*floor, spacing), kClickP99Goal);
  if (interval.ratio <= 0) {
    verdict.detail = std::string("no block pairs with ") + floorName;
    return verdict;
  }
  const bool clean = clicks.Program().Pooled(spacing).Clean();
  verdict.interval = interval;
  verdict.outcome = clean ? OutcomeOf(interval, kClickP99Goal) : Outcome::Missed;
  verdict.met = verdict.outcome == Outcome::Met;
  verdict.detail = Fixed(interval.ratio) + "x (95% interval " + Fixed(interval.low) + " to " + Fixed(interval.high) +
                   "; within the goal in " + Fixed(100 * interval.shareWithinGoal, 1) + "% of " +
                   std::to_string(kResamples) + " resamples) on " + std::to_string(interval.numeratorValues) +
                   " clicks of " + clicks.Program().label + " and " + std::to_string(interval.denominatorValues) +
                   " of " + floor->label + " in " + std::to_string(interval.blocks) + " blocks" +
                   (clean ? "" : "; clicks brought no byte or bytes came unasked");
  return verdict;
}

Verdict BurstVerdict(const PlatformResults& platform) {
  const char* floorName = ClickFloorName(platform);
  Verdict verdict;
  verdict.goal = std::string("every byte in order, none lost or doubled, in every block, at no less than ") +
                 Fixed(kBurstRateGoal) + "x " + floorName +
                 "'s clicks per second (median of the ratios paired by block)";
  const ClickComparison& clicks = platform.clicks;
  const ClickSubject* floor = clicks.subjects.empty() ? nullptr : clicks.Find(floorName);
  if (floor == nullptr) {
    verdict.detail = std::string("no ") + floorName + " to compare with";
    return Settled(verdict);
  }
  bool exact = true;
  std::size_t blocks = 0;
  for (const auto& block : clicks.Program().blocks) {
    if (!block) continue;
    ++blocks;
    exact = exact && block->burst.Exact();
  }
  const auto ratios = PairedBlockRatios(clicks.Program(), *floor, [](const ClickBlock& block) {
    return std::optional<double>(block.burst.ClicksPerSecond());
  });
  if (blocks == 0 || ratios.empty()) {
    verdict.detail = std::string("no block pairs with ") + floorName;
    return Settled(verdict);
  }
  const Summary spread = Summarize(ratios);
  verdict.met = exact && spread.median >= kBurstRateGoal;
  verdict.detail = std::string(exact ? "exact" : "NOT exact") + " in " + std::to_string(blocks) + " blocks; " +
                   Fixed(spread.median) + "x the clicks per second (" + Fixed(spread.min) + " to " + Fixed(spread.max) +
                   ")";
  return Settled(verdict);
}

std::vector<std::string> MeasurementFailures(const Results& results) {
  std::vector<std::string> failures;
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty()) {
      if (!platform->leftOutByChoice) failures.push_back(platform->name + ": not measured: " + platform->skipped);
      continue;
    }
    for (const auto& series : platform->startup.series) {
      if (series.role == Role::Peer) continue;  // a peer that does not start is reported as missing
      if (!series.missing.empty())
        failures.push_back(platform->name + " start-up: " + series.label + ": " + series.missing);
      for (const auto& why : series.failures)
        failures.push_back(platform->name + " start-up: a run of " + series.label + " failed: " + why);
    }
    for (const auto& subject : platform->clicks.subjects) {
      for (const auto& why : subject.failures)
        failures.push_back(platform->name + " clicks: a block of " + subject.label + " failed: " + why);
      for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
        const TimedSeries pooled = subject.Pooled(spacing);
        if (!pooled.Clean()) {
          failures.push_back(platform->name + " clicks: " + subject.label + " " +
                             (spacing == Spacing::BackToBack ? "back to back" : "paced") + ": " +
                             std::to_string(pooled.lost) + " clicks brought no byte, " + std::to_string(pooled.extra) +
                             " bytes came that no click asked for");
        }
      }
      for (const auto& block : subject.blocks) {
        if (!block) continue;
        if (block->burst.before > 0) {
          failures.push_back(platform->name + " burst: " + subject.label + ": " + std::to_string(block->burst.before) +
                             " bytes on the line before its first click: not its own");
        } else if (subject.role == Role::Floor && !block->burst.Exact()) {
          // The floor's burst is the yardstick: one that lost bytes measured XTest or the line, not a program.
          failures.push_back(platform->name + " burst: " + subject.label + " received " +
                             std::to_string(block->burst.received.size()) + " bytes for " +
                             std::to_string(block->burst.clicks) + " clicks");
        }
      }
    }
    if (!platform->clicks.writeFloor.Clean()) {
      failures.push_back(
          platform->name + " clicks: the write(2) floor: " + std::to_string(platform->clicks.writeFloor.lost) +
          " writes brought no byte, " + std::to_string(platform->clicks.writeFloor.extra) + " bytes came unasked");
    }
  }
  for (const auto& left : results.leftRunning) failures.push_back("left running at the end: " + left);
  return failures;
}

}  // namespace qm47::bench
