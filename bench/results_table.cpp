// The table a reader sees: each figure as median, p99, min and max beside its
// floor, the ratio to it, and the goal.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "goals.h"
#include "report.h"
#include "summary.h"

namespace qm47::bench {
namespace {

const char* VerdictText(bool met) { return met ? "MET" : "NOT MET"; }

std::string VerdictText(const Verdict& verdict) {
  switch (verdict.outcome) {
    case Outcome::Met:
      return "MET";
    case Outcome::Missed:
      return "NOT MET";
    case Outcome::CannotTell:
      return "CANNOT TELL at this many clicks";
  }
  return "";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

class Table {
 public:
  explicit Table(std::ostream& out) : out_(out) {}

  void Heading(const std::string& text) { out_ << '\n' << text << '\n'; }
  void Columns(const std::string& unit, bool versusFloor = true) {
    Line("  %-44s %6s %10s %10s %10s %10s %8s\n", unit.c_str(), "runs", "median", "p99", "min", "max",
         versusFloor ? "x floor" : "");
  }
  void Row(const std::string& label, const std::vector<double>& values, std::optional<double> versusFloor = {},
           int decimals = 3) {
    const Summary s = Summarize(values);
    char ratioText[32] = "";
    if (versusFloor)
      static_cast<void>(std::snprintf(ratioText, sizeof ratioText, "%.2f", Ratio(s.median, *versusFloor)));
    Line("  %-44s %6zu %10.*f %10.*f %10.*f %10.*f %8s\n", label.c_str(), s.count, decimals, s.median, decimals, s.p99,
         decimals, s.min, decimals, s.max, ratioText);
  }
  void SpreadColumns(const std::string& title) {
    Line("  %-52s %6s %10s %10s %10s\n", title.c_str(), "pairs", "min", "median", "max");
  }
  void SpreadRow(const std::string& label, const std::vector<double>& values, int decimals = 2) {
    const Summary s = Summarize(values);
    Line("  %-52s %6zu %10.*f %10.*f %10.*f\n", label.c_str(), s.count, decimals, s.min, decimals, s.median, decimals,
         s.max);
  }
  void Note(const std::string& text) { out_ << "  " << text << '\n'; }

 private:
  template <typename... Values>
  void Line(const char* format, Values... values) {
    char text[256];
    static_cast<void>(std::snprintf(text, sizeof text, format, values...));
    out_ << text;
  }
  std::ostream& out_;
};

std::string Fixed(double value, int decimals = 2) {
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%.*f", decimals, value));
  return text;
}

void PrintStartup(Table& table, const PlatformResults& platform) {
  const StartupComparison& startup = platform.startup;
  for (const auto& series : startup.series) {
    if (!series.missing.empty()) continue;
    if (!series.Ready().empty()) table.Row(series.label + "  ready", series.Ready());
    table.Row(series.label + "  mapped", series.Mapped());
  }
  table.Note("");
  table.SpreadColumns(platform.programLabel + " / each, paired by round");
  for (const auto& series : startup.series) {
    if (series.role == Role::Program || !series.missing.empty()) continue;
    const auto ready = PairedRatios(startup.Program(), series, Figure::Ready);
    if (!ready.empty()) table.SpreadRow("/ " + series.label + "  ready", ready);
    table.SpreadRow("/ " + series.label + "  mapped", PairedRatios(startup.Program(), series, Figure::Mapped));
  }
  const bool peersMeasured = std::any_of(startup.series.begin(), startup.series.end(), [](const StartupSeries& series) {
    return series.role == Role::Peer && series.missing.empty();
  });
  if (peersMeasured) {
    table.Note(
        "peers: timed to their main window only (mapped), and only that compares; gtkterm starts with a "
        "returning user's ~/.gtktermrc naming the port, cutecom with no settings file, as on a first start");
  }
  std::size_t failed = 0;
  for (const auto& series : startup.series) {
    if (!series.missing.empty()) table.Note(series.name + ": not measured: " + series.missing);
    failed += series.failures.size();
  }
  if (failed > 0) table.Note(std::to_string(failed) + " failed runs left out (their rounds pair with nothing)");
  const Verdict judged = StartupVerdict(platform);
  table.Note("goal: " + judged.goal + ": " + judged.detail + "  " + VerdictText(judged));
}

const char* SpacingName(Spacing spacing) { return spacing == Spacing::BackToBack ? "back to back" : "paced"; }

void PrintClicks(Table& table, const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  const ClickSubject* floor = clicks.Find(ClickFloorName(platform));
  for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
    const double floorMedian = floor ? Summarize(floor->Pooled(spacing).milliseconds).median : 0;
    table.Note(platform.programLabel + ", " + SpacingName(spacing) +
               (spacing == Spacing::Spaced ? " (" + std::to_string(clicks.spacing.count()) + " ms apart)" : "") +
               ": all blocks pooled");
    for (const auto& subject : clicks.subjects)
      table.Row(subject.label, subject.Pooled(spacing).milliseconds, floorMedian);
    if (spacing == Spacing::BackToBack)
      table.Row("floor: write(2) to the same pty", clicks.writeFloor.milliseconds, floorMedian);
    table.SpreadColumns("p50 and p99 of each block");
    for (const auto& subject : clicks.subjects) {
      std::vector<double> p50s, p99s;
      for (const auto& block : subject.blocks) {
        if (!block) continue;
        const Summary one =
            Summarize(spacing == Spacing::BackToBack ? block->backToBack.milliseconds : block->spaced.milliseconds);
        p50s.push_back(one.median);
        p99s.push_back(one.p99);
      }
      table.SpreadRow(subject.label + "  p50", p50s, 3);
      table.SpreadRow(subject.label + "  p99", p99s, 3);
    }
    if (floor != nullptr) {
      for (const auto& subject : clicks.subjects) {
        if (&subject == &clicks.Program()) continue;
        table.SpreadRow(clicks.Program().label + " / " + subject.label + "  p99, paired by block",
                        PairedBlockRatios(clicks.Program(), subject,
                                          [spacing](const ClickBlock& block) { return P99Of(block, spacing); }));
      }
    }
    const Verdict judged = ClickVerdict(platform, spacing);
    table.Note("goal: " + judged.goal + ": " + judged.detail + "  " + VerdictText(judged));
    table.Note("");
  }
}

void PrintBurst(Table& table, const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  for (const auto& subject : clicks.subjects) {
    std::size_t block = 0;
    for (const auto& one : subject.blocks) {
      ++block;
      if (!one) continue;
      const BurstResult& burst = one->burst;
      table.Note(subject.label + ", block " + std::to_string(block) + ": " + std::to_string(burst.clicks) +
                 " clicks, received " + std::to_string(burst.received.size()) + " (X " +
                 std::to_string(burst.Count('X')) + ", Y " + std::to_string(burst.Count('Y')) +
                 "), repeated neighbours " + std::to_string(burst.Repeats()) + ", first difference: " +
                 (burst.Exact()      ? "none"
                  : burst.before > 0 ? std::to_string(burst.before) + " bytes before its first click"
                                     : "at byte " + std::to_string(burst.FirstMismatch())) +
                 "; " + Fixed(burst.ClicksPerSecond(), 0) + " clicks/s, XTest took them in " +
                 Fixed(burst.injectSeconds, 3) + " s");
    }
  }
  const ClickSubject* floor = clicks.Find(ClickFloorName(platform));
  if (floor != nullptr) {
    for (const auto& subject : clicks.subjects) {
      if (&subject == &clicks.Program()) continue;
      table.SpreadColumns(clicks.Program().label + " / " + subject.label + ", paired by block");
      table.SpreadRow("  clicks per second", PairedBlockRatios(clicks.Program(), subject, [](const ClickBlock& block) {
                        return std::optional<double>(block.burst.ClicksPerSecond());
                      }));
    }
  }
  const Verdict judged = BurstVerdict(platform);
  table.Note("goal: " + judged.goal + ": " + judged.detail + "  " + VerdictText(judged));
}

void PrintFootprint(Table& table, const Results& results) {
  table.Columns("resident memory, VmRSS kB (peers: at mapped)");
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty()) continue;
    const StartupComparison& startup = platform->startup;
    const char* floorName = platform == &results.native ? kToolkitFloor : kWin32Floor;
    const StartupSeries* floor = startup.Find(floorName);
    const double floorMedian = floor ? Summarize(floor->Resident()).median : 0;
    for (const auto& series : startup.series)
      if (series.missing.empty()) table.Row(series.label, series.Resident(), floorMedian, 0);
  }
  table.Note("x floor: over the median of " + std::string(kToolkitFloor) + " (Linux) or " + kWin32Floor + " (Wine)");
  table.Note("");
  table.Note("files, bytes:");
  for (const auto& file : results.files) {
    std::string text = file.label + ": " + std::to_string(file.size);
    if (file.strippedSize) text += " (stripped " + std::to_string(*file.strippedSize) + ")";
    if (file.label == "QM47.exe") {
      text += "   goal: " + ExecutableSizeGoalText() + " (" + std::to_string(kExecutableSizeGoal) +
              "): " + VerdictText(ExecutableSizeGoalMet(file.size));
    }
    table.Note("  " + text);
    if (!file.importedDlls.empty())
      table.Note("    imports " + std::to_string(file.importedDlls.size()) + " DLLs: " + Joined(file.importedDlls));
  }
  if (!results.native.skipped.empty()) return;
  table.Note("");
  table.Note("shared libraries loaded (/proc/PID/maps):");
  for (const auto& series : results.native.startup.series) {
    if (!series.missing.empty()) continue;
    table.Note(series.label + ": " + std::to_string(series.libraries.size()));
    table.Note("  " + Joined(series.libraries));
  }
}
}  // namespace

void PrintTable(const Results& results, std::ostream& out) {
  Table table(out);
  out << "QM47 bench (" << results.mode << "): each figure beside its floors and peers, measured in the same run. "
      << "p99 by nearest rank: with fewer than 100 runs it is the largest.\n";
  out << "Session bus: a private dbus-daemon (" << results.sessionBus.address << "); it had started on demand: "
      << (results.sessionBus.startedOnDemand.empty() ? "nothing" : Joined(results.sessionBus.startedOnDemand))
      << ". HOME and the XDG folders: a private folder, removed at the end.\n";
  out << "Left running at the end: "
      << (results.leftRunning.empty() ? "nothing" : Joined(results.leftRunning) + " (stopped by the final check)")
      << '\n';
  if (results.failures.empty()) {
    out << "Verdict: every section measured what it should (the goals below are figures, met or not)\n";
  } else {
    out << "Verdict: FAILED, " << results.failures.size() << " things kept the bench from measuring:\n";
    for (const auto& failure : results.failures) out << "  - " << failure << '\n';
  }
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty())
      out << '\n' << platform->programLabel << ": not measured: " << platform->skipped << '\n';
  }
  table.Heading(std::string("Start-up, ms: ") + kStartupDefinition);
  table.Columns("", false);
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) PrintStartup(table, *platform);
  table.Heading(std::string("Click to byte, ms: ") + kClickDefinition);
  table.Note("x floor: median over the median of the floor the goal is judged against");
  table.Columns("");
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) PrintClicks(table, *platform);
  table.Heading(std::string("Burst: ") + kBurstDefinition);
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) PrintBurst(table, *platform);
  table.Heading("Footprint");
  PrintFootprint(table, results);
}

}  // namespace qm47::bench
