// The table a reader sees: each figure as median, p99, min and max beside its
// floor, the ratio to it, and the goal.

#include <cstdio>
#include <optional>

#include "goals.h"
#include "report.h"
#include "summary.h"

namespace qm47::bench {
namespace {

const char* verdict(bool met) { return met ? "MET" : "NOT MET"; }

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

class Table {
 public:
  explicit Table(std::ostream& out) : out_(out) {}

  void heading(const std::string& text) { out_ << '\n' << text << '\n'; }
  void columns(const std::string& unit, bool versusFloor = true) {
    line("  %-44s %6s %10s %10s %10s %10s %8s\n", unit.c_str(), "runs", "median", "p99", "min", "max",
         versusFloor ? "x floor" : "");
  }
  void row(const std::string& label, const std::vector<double>& values, std::optional<double> versusFloor = {},
           int decimals = 3) {
    const Summary s = summarize(values);
    char ratioText[32] = "";
    if (versusFloor)
      static_cast<void>(std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio(s.median, *versusFloor)));
    line("  %-44s %6zu %10.*f %10.*f %10.*f %10.*f %8s\n", label.c_str(), s.count, decimals, s.median, decimals, s.p99,
         decimals, s.min, decimals, s.max, ratioText);
  }
  void spreadColumns(const std::string& title) {
    line("  %-52s %6s %10s %10s %10s\n", title.c_str(), "pairs", "min", "median", "max");
  }
  void spreadRow(const std::string& label, const std::vector<double>& values, int decimals = 2) {
    const Summary s = summarize(values);
    line("  %-52s %6zu %10.*f %10.*f %10.*f\n", label.c_str(), s.count, decimals, s.min, decimals, s.median, decimals,
         s.max);
  }
  void note(const std::string& text) { out_ << "  " << text << '\n'; }

 private:
  template <typename... Values>
  void line(const char* format, Values... values) {
    char text[256];
    static_cast<void>(std::snprintf(text, sizeof text, format, values...));
    out_ << text;
  }
  std::ostream& out_;
};

std::string fixed(double value, int decimals = 2) {
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%.*f", decimals, value));
  return text;
}

void printStartup(Table& table, const PlatformResults& platform) {
  const StartupComparison& startup = platform.startup;
  for (const auto& series : startup.series) {
    if (!series.missing.empty()) continue;
    if (!series.ready().empty()) table.row(series.label + "  ready", series.ready());
    table.row(series.label + "  mapped", series.mapped());
  }
  table.note("");
  table.spreadColumns(platform.programLabel + " / each, paired by round");
  for (const auto& series : startup.series) {
    if (series.role == Role::Program || !series.missing.empty()) continue;
    const auto ready = pairedRatios(startup.program(), series, Figure::Ready);
    if (!ready.empty()) table.spreadRow("/ " + series.label + "  ready", ready);
    table.spreadRow("/ " + series.label + "  mapped", pairedRatios(startup.program(), series, Figure::Mapped));
  }
  std::size_t failed = 0;
  for (const auto& series : startup.series) {
    if (!series.missing.empty()) table.note(series.name + ": not measured: " + series.missing);
    failed += series.failures.size();
  }
  if (failed > 0) table.note(std::to_string(failed) + " failed runs left out (their rounds pair with nothing)");
  const Verdict judged = startupVerdict(platform);
  table.note("goal: " + judged.goal + ": " + judged.detail + "  " + verdict(judged.met));
}

const char* spacingName(Spacing spacing) { return spacing == Spacing::BackToBack ? "back to back" : "paced"; }

void printClicks(Table& table, const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  const ClickSubject* floor = clicks.find(clickFloorName(platform));
  for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
    const double floorMedian = floor ? summarize(floor->pooled(spacing).milliseconds).median : 0;
    table.note(platform.programLabel + ", " + spacingName(spacing) +
               (spacing == Spacing::Spaced ? " (" + std::to_string(clicks.spacing.count()) + " ms apart)" : "") +
               ": all blocks pooled");
    for (const auto& subject : clicks.subjects)
      table.row(subject.label, subject.pooled(spacing).milliseconds, floorMedian);
    if (spacing == Spacing::BackToBack)
      table.row("floor: write(2) to the same pty", clicks.writeFloor.milliseconds, floorMedian);
    table.spreadColumns("p50 and p99 of each block");
    for (const auto& subject : clicks.subjects) {
      std::vector<double> p50s, p99s;
      for (const auto& block : subject.blocks) {
        if (!block) continue;
        const Summary one = summarize(spacing == Spacing::BackToBack ? block->backToBack.milliseconds
                                                                     : block->spaced.milliseconds);
        p50s.push_back(one.median);
        p99s.push_back(one.p99);
      }
      table.spreadRow(subject.label + "  p50", p50s, 3);
      table.spreadRow(subject.label + "  p99", p99s, 3);
    }
    if (floor != nullptr)
      for (const auto& subject : clicks.subjects) {
        if (&subject == &clicks.program()) continue;
        table.spreadRow(clicks.program().label + " / " + subject.label + "  p99, paired by block",
                        pairedBlockRatios(clicks.program(), subject,
                                          [spacing](const ClickBlock& block) { return p99Of(block, spacing); }));
      }
    const Verdict judged = clickVerdict(platform, spacing);
    table.note("goal: " + judged.goal + ": " + judged.detail + "  " + verdict(judged.met));
    table.note("");
  }
}

void printBurst(Table& table, const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  for (const auto& subject : clicks.subjects) {
    std::size_t block = 0;
    for (const auto& one : subject.blocks) {
      ++block;
      if (!one) continue;
      const BurstResult& burst = one->burst;
      table.note(subject.label + ", block " + std::to_string(block) + ": " + std::to_string(burst.clicks) +
                 " clicks, received " + std::to_string(burst.received.size()) + " (X " +
                 std::to_string(burst.count('X')) + ", Y " + std::to_string(burst.count('Y')) +
                 "), repeated neighbours " + std::to_string(burst.repeats()) + ", first difference: " +
                 (burst.exact() ? "none"
                  : burst.before > 0 ? std::to_string(burst.before) + " bytes before its first click"
                                     : "at byte " + std::to_string(burst.firstMismatch())) +
                 "; " + fixed(burst.clicksPerSecond(), 0) + " clicks/s, XTest took them in " +
                 fixed(burst.injectSeconds, 3) + " s");
    }
  }
  const ClickSubject* floor = clicks.find(clickFloorName(platform));
  if (floor != nullptr)
    for (const auto& subject : clicks.subjects) {
      if (&subject == &clicks.program()) continue;
      table.spreadColumns(clicks.program().label + " / " + subject.label + ", paired by block");
      table.spreadRow("  clicks per second", pairedBlockRatios(clicks.program(), subject, [](const ClickBlock& block) {
                        return std::optional<double>(block.burst.clicksPerSecond());
                      }));
    }
  const Verdict judged = burstVerdict(platform);
  table.note("goal: " + judged.goal + ": " + judged.detail + "  " + verdict(judged.met));
}

void printFootprint(Table& table, const Results& results) {
  table.columns("resident memory, VmRSS kB (peers: at mapped)");
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty()) continue;
    const StartupComparison& startup = platform->startup;
    const char* floorName = platform == &results.native ? kToolkitFloor : kWin32Floor;
    const StartupSeries* floor = startup.find(floorName);
    const double floorMedian = floor ? summarize(floor->resident()).median : 0;
    for (const auto& series : startup.series)
      if (series.missing.empty()) table.row(series.label, series.resident(), floorMedian, 0);
  }
  table.note("x floor: over the median of " + std::string(kToolkitFloor) + " (Linux) or " + kWin32Floor + " (Wine)");
  table.note("");
  table.note("files, bytes:");
  for (const auto& file : results.files) {
    std::string text = file.label + ": " + std::to_string(file.size);
    if (file.strippedSize) text += " (stripped " + std::to_string(*file.strippedSize) + ")";
    if (file.label == "QM47.exe")
      text += "   goal: under 1 MiB (" + std::to_string(kExecutableSizeGoal) + "): " +
              verdict(file.size < kExecutableSizeGoal);
    table.note("  " + text);
    if (!file.importedDlls.empty())
      table.note("    imports " + std::to_string(file.importedDlls.size()) + " DLLs: " + joined(file.importedDlls));
  }
  if (!results.native.skipped.empty()) return;
  table.note("");
  table.note("shared libraries loaded (/proc/PID/maps):");
  for (const auto& series : results.native.startup.series) {
    if (!series.missing.empty()) continue;
    table.note(series.label + ": " + std::to_string(series.libraries.size()));
    table.note("  " + joined(series.libraries));
  }
}
}  // namespace

void printTable(const Results& results, std::ostream& out) {
  Table table(out);
  out << "QM47 bench (" << results.mode << "): each figure beside its floors and peers, measured in the same run. "
      << "p99 by nearest rank: with fewer than 100 runs it is the largest.\n";
  out << "Session bus: a private dbus-daemon (" << results.sessionBus.address << "); it had started on demand: "
      << (results.sessionBus.startedOnDemand.empty() ? "nothing" : joined(results.sessionBus.startedOnDemand))
      << ". HOME and the XDG folders: a private folder, removed at the end.\n";
  out << "Left running at the end: "
      << (results.leftRunning.empty() ? "nothing" : joined(results.leftRunning) + " (stopped by the final check)")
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
  table.heading(std::string("Start-up, ms: ") + kStartupDefinition);
  table.columns("", false);
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) printStartup(table, *platform);
  table.heading(std::string("Click to byte, ms: ") + kClickDefinition);
  table.note("x floor: median over the median of the floor the goal is judged against");
  table.columns("");
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) printClicks(table, *platform);
  table.heading(std::string("Burst: ") + kBurstDefinition);
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) printBurst(table, *platform);
  table.heading("Footprint");
  printFootprint(table, results);
}

}  // namespace qm47::bench
