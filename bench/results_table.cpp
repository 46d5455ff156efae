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
  void columns(const char* unit) {
    line("  %-44s %6s %10s %10s %10s %10s %8s\n", unit, "runs", "median", "p99", "min", "max", "x floor");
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
  const double floorReady = summarize(startup.floorReady).median;
  const double floorMapped = summarize(startup.floorMapped).median;
  table.row(startup.programLabel + "  ready", startup.programReady, floorReady);
  table.row(startup.floorLabel + "  ready", startup.floorReady, floorReady);
  table.row(startup.programLabel + "  mapped", startup.programMapped, floorMapped);
  table.row(startup.floorLabel + "  mapped", startup.floorMapped, floorMapped);
  const double readyRatio = startupRatio(startup);
  table.note("goal: ready within " + fixed(kStartupRatioGoal, 0) + "x its floor (medians): " + fixed(readyRatio) +
             "x  " + verdict(readyRatio <= kStartupRatioGoal) +
             (startup.failedRuns > 0 ? "  (" + std::to_string(startup.failedRuns) + " failed runs left out)" : ""));
}

void printClicks(Table& table, const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  const double floorMedian = summarize(clicks.windowFloor.milliseconds).median;
  table.row(platform.programLabel + " buSendX click", clicks.program.milliseconds, floorMedian);
  table.row(clicks.floorLabel + " click", clicks.windowFloor.milliseconds, floorMedian);
  table.row("floor: write(2) to the same pty", clicks.writeFloor.milliseconds, floorMedian);
  table.note("p99 difference to the click floor: " + fixed(clickP99Difference(clicks), 3) +
             " ms; to the write(2) floor: " +
             fixed(summarize(clicks.program.milliseconds).p99 - summarize(clicks.writeFloor.milliseconds).p99, 3) +
             " ms");
  table.note("no byte within 1 s / bytes beyond one per click: program " + std::to_string(clicks.program.lost) +
             "/" + std::to_string(clicks.program.extra) + ", click floor " + std::to_string(clicks.windowFloor.lost) +
             "/" + std::to_string(clicks.windowFloor.extra) + ", write(2) floor " +
             std::to_string(clicks.writeFloor.lost) + "/" + std::to_string(clicks.writeFloor.extra));
  table.note("goal: p99 within " + fixed(kClickP99GoalMs, 0) + " ms of the click floor, one byte per click: " +
             verdict(clickGoalMet(clicks)));
}

void printBurst(Table& table, const PlatformResults& platform) {
  const BurstResult& program = platform.bursts.program;
  const BurstResult& floor = platform.bursts.floor;
  table.note(platform.programLabel + ": " + std::to_string(program.clicks) + " clicks X Y X Y ...: received " +
             std::to_string(program.received.size()) + " (X " + std::to_string(program.count('X')) + ", Y " +
             std::to_string(program.count('Y')) + "), repeated neighbours " + std::to_string(program.repeats()) +
             ", first difference from X Y X Y ...: " +
             (program.exact() ? "none" : "at byte " + std::to_string(program.firstMismatch())));
  table.note(platform.clicks.floorLabel + " (every click an X): " + std::to_string(floor.clicks) +
             " clicks, received " + std::to_string(floor.received.size()));
  table.note("clicks per second: program " + fixed(program.clicksPerSecond(), 0) + ", floor " +
             fixed(floor.clicksPerSecond(), 0) + " (" +
             fixed(ratio(program.clicksPerSecond(), floor.clicksPerSecond())) + "x floor); XTest took them in " +
             fixed(program.injectSeconds, 3) + " s and " + fixed(floor.injectSeconds, 3) + " s");
  table.note(std::string("goal: zero lost, doubled or reordered bytes: ") + verdict(program.exact()));
}

void printFootprint(Table& table, const Results& results) {
  table.columns("resident memory at ready, VmRSS kB");
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty()) continue;
    const StartupComparison& startup = platform->startup;
    const double floorMedian = summarize(startup.floorResident).median;
    table.row(startup.programLabel, startup.programResident, floorMedian, 0);
    table.row(startup.floorLabel, startup.floorResident, floorMedian, 0);
  }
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
  const StartupComparison& startup = results.native.startup;
  table.note("");
  table.note("shared libraries loaded (/proc/PID/maps), " + startup.programLabel + ": " +
             std::to_string(startup.programLibraries.size()));
  table.note("  " + joined(startup.programLibraries));
  table.note(startup.floorLabel + ": " + std::to_string(startup.floorLibraries.size()));
  table.note("  " + joined(startup.floorLibraries));
}
}  // namespace

void printTable(const Results& results, std::ostream& out) {
  Table table(out);
  out << "QM47 bench" << (results.quick ? " (quick: fewer runs)" : "") << ": each figure beside its floor, "
      << "measured in the same run. p99 by nearest rank: with fewer than 100 runs it is the largest.\n";
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty())
      out << '\n' << platform->programLabel << ": not measured: " << platform->skipped << '\n';
  }
  table.heading(std::string("Start-up, ms: ") + kStartupDefinition);
  table.note("x floor: median over the median of the same figure of the program's floor");
  table.columns("");
  for (const PlatformResults* platform : {&results.native, &results.wine})
    if (platform->skipped.empty()) printStartup(table, *platform);
  table.heading(std::string("Click to byte, ms: ") + kClickDefinition);
  table.note("x floor: median over the click floor's median");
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
