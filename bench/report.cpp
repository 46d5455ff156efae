#include "report.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "summary.h"

namespace qm47::bench {
namespace {

constexpr double kStartupRatioGoal = 2.0;
constexpr double kClickP99GoalMs = 2.0;
constexpr std::uint64_t kExecutableSizeGoal = 1024 * 1024;

constexpr char kStartupDefinition[] =
    "spawn to the MapNotify of the top-level window \"QM47f1\" on the root (mapped), and on to the first byte "
    "on the pty's master after XTest clicks on buOpenConnection then buSendX, sent at once on the map and again "
    "every 2 ms until one is answered (ready). The floors write their byte on any button release, so their first "
    "click answers. Program and floor take turns, after one untimed warm-up start of each. Under Wine both start "
    "through scripts/wine-run (the same private /dev, a prefix made once in the warm-up, a wineserver kept "
    "running between the runs)";
constexpr char kClickDefinition[] =
    "XTest press and release on buSendX, timed from the XFlush that sends them (clock read just before it) to "
    "the byte read on the pty's master; the next click once the byte is there. The write(2) floor is timed from "
    "just before the write";
constexpr char kBurstDefinition[] =
    "clicks alternating buSendX and buSendY sent with XTest without waiting, every byte read by a thread; "
    "clicks per second = clicks / (last byte - first click)";

double ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

const char* verdict(bool met) { return met ? "MET" : "NOT MET"; }

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// ---------------------------------------------------------------- the table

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
    if (versusFloor) std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio(s.median, *versusFloor));
    line("  %-44s %6zu %10.*f %10.*f %10.*f %10.*f %8s\n", label.c_str(), s.count, decimals, s.median, decimals, s.p99,
         decimals, s.min, decimals, s.max, ratioText);
  }
  void note(const std::string& text) { out_ << "  " << text << '\n'; }

 private:
  template <typename... Values>
  void line(const char* format, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    out_ << text;
  }
  std::ostream& out_;
};

std::string fixed(double value, int decimals = 2) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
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
  const double readyRatio = ratio(summarize(startup.programReady).median, floorReady);
  table.note("goal: ready within " + fixed(kStartupRatioGoal, 0) + "x its floor (medians): " + fixed(readyRatio) +
             "x  " + verdict(readyRatio <= kStartupRatioGoal) +
             (startup.failedRuns > 0 ? "  (" + std::to_string(startup.failedRuns) + " failed runs left out)" : ""));
}

double clickP99Difference(const ClickComparison& clicks) {
  return summarize(clicks.program.milliseconds).p99 - summarize(clicks.windowFloor.milliseconds).p99;
}

bool clickGoalMet(const ClickComparison& clicks) {
  return clickP99Difference(clicks) <= kClickP99GoalMs && clicks.program.lost == 0 && clicks.program.extra == 0;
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

// ----------------------------------------------------------------- the JSON

std::string text(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string number(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.6g", value);
  return out;
}
std::string number(std::uint64_t value) { return std::to_string(value); }
std::string boolean(bool value) { return value ? "true" : "false"; }

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string object(const Fields& fields) {
  std::string out = "{";
  for (const auto& [key, value] : fields) out += (out.size() > 1 ? ", " : "") + text(key) + ": " + value;
  return out + "}";
}

std::string array(const std::vector<std::string>& values, bool quote) {
  std::string out = "[";
  for (const auto& value : values) out += (out.size() > 1 ? ", " : "") + (quote ? text(value) : value);
  return out + "]";
}

std::string summary(const std::vector<double>& values) {
  const Summary s = summarize(values);
  return object({{"runs", number(std::uint64_t{s.count})},
                 {"median", number(s.median)},
                 {"p99", number(s.p99)},
                 {"min", number(s.min)},
                 {"max", number(s.max)}});
}

std::string goal(const std::string& what, bool met) { return object({{"goal", text(what)}, {"met", boolean(met)}}); }

std::string startupJson(const StartupComparison& startup) {
  const double readyRatio = ratio(summarize(startup.programReady).median, summarize(startup.floorReady).median);
  return object({
      {"definition", text(kStartupDefinition)},
      {"unit", text("ms")},
      {"floor", text(startup.floorLabel)},
      {"ready", summary(startup.programReady)},
      {"mapped", summary(startup.programMapped)},
      {"floor_ready", summary(startup.floorReady)},
      {"floor_mapped", summary(startup.floorMapped)},
      {"ready_ratio_to_floor", number(readyRatio)},
      {"mapped_ratio_to_floor",
       number(ratio(summarize(startup.programMapped).median, summarize(startup.floorMapped).median))},
      {"failed_runs", number(std::uint64_t{startup.failedRuns})},
      {"goal", goal("ready within 2x its floor (medians)", readyRatio <= kStartupRatioGoal)},
  });
}

std::string seriesJson(const TimedSeries& series) {
  return object({{"ms", summary(series.milliseconds)},
                 {"lost", number(std::uint64_t{series.lost})},
                 {"extra", number(std::uint64_t{series.extra})}});
}

std::string clicksJson(const ClickComparison& clicks) {
  return object({{"definition", text(kClickDefinition)},
                 {"program", seriesJson(clicks.program)},
                 {"floor", text(clicks.floorLabel)},
                 {"floor_click", seriesJson(clicks.windowFloor)},
                 {"floor_write", seriesJson(clicks.writeFloor)},
                 {"p99_difference_to_click_floor_ms", number(clickP99Difference(clicks))},
                 {"goal", goal("p99 within 2 ms of the click floor, one byte per click", clickGoalMet(clicks))}});
}

std::string burstJson(const BurstResult& burst) {
  return object({{"clicks", number(std::uint64_t{burst.clicks})},
                 {"received", number(std::uint64_t{burst.received.size()})},
                 {"x", number(std::uint64_t{burst.count('X')})},
                 {"y", number(std::uint64_t{burst.count('Y')})},
                 {"repeated_neighbours", number(std::uint64_t{burst.repeats()})},
                 {"first_difference", burst.exact() ? "null" : number(std::uint64_t{burst.firstMismatch()})},
                 {"exact", boolean(burst.exact())},
                 {"inject_seconds", number(burst.injectSeconds)},
                 {"deliver_seconds", number(burst.deliverSeconds)},
                 {"clicks_per_second", number(burst.clicksPerSecond())}});
}

std::string burstsJson(const BurstComparison& bursts) {
  return object({{"definition", text(kBurstDefinition)},
                 {"program", burstJson(bursts.program)},
                 {"floor", burstJson(bursts.floor)},
                 {"goal", goal("zero lost, doubled or reordered bytes", bursts.program.exact())}});
}

std::string residentJson(const StartupComparison& startup) {
  Fields fields = {{"unit", text("kB")},
                   {"vmrss", summary(startup.programResident)},
                   {"floor_vmrss", summary(startup.floorResident)}};
  if (!startup.programLibraries.empty()) {
    fields.emplace_back("shared_libraries", array(startup.programLibraries, true));
    fields.emplace_back("floor_shared_libraries", array(startup.floorLibraries, true));
  }
  return object(fields);
}

std::string platformJson(const PlatformResults& platform) {
  if (!platform.skipped.empty())
    return object({{"program", text(platform.programLabel)}, {"skipped", text(platform.skipped)}});
  return object({{"program", text(platform.programLabel)},
                 {"startup", startupJson(platform.startup)},
                 {"click_to_byte", clicksJson(platform.clicks)},
                 {"burst", burstsJson(platform.bursts)},
                 {"resident_memory", residentJson(platform.startup)}});
}

std::string filesJson(const std::vector<FileFootprint>& files) {
  std::vector<std::string> entries;
  for (const auto& file : files) {
    Fields fields = {{"label", text(file.label)}, {"path", text(file.path)}, {"bytes", number(file.size)}};
    if (file.strippedSize) fields.emplace_back("stripped_bytes", number(*file.strippedSize));
    if (!file.importedDlls.empty()) fields.emplace_back("imported_dlls", array(file.importedDlls, true));
    if (file.label == "QM47.exe")
      fields.emplace_back("goal", goal("under 1 MiB", file.size < kExecutableSizeGoal));
    entries.push_back(object(fields));
  }
  return array(entries, false);
}

// Line breaks and indentation for a reader; the values are untouched.
std::string indented(const std::string& json) {
  std::string out;
  int depth = 0;
  bool inText = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inText) {
      out += c;
      if (c == '\\') out += json[++i];
      else if (c == '"') inText = false;
      continue;
    }
    if (c == '"') inText = true;
    if (c == ' ' && i > 0 && json[i - 1] == ',') continue;
    if (c == '}' || c == ']') out += '\n' + std::string(static_cast<std::size_t>(2 * --depth), ' ');
    out += c;
    if (c == '{' || c == '[') out += '\n' + std::string(static_cast<std::size_t>(2 * ++depth), ' ');
    if (c == ',') out += '\n' + std::string(static_cast<std::size_t>(2 * depth), ' ');
  }
  return out + '\n';
}

}  // namespace

void printTable(const Results& results, std::ostream& out) {
  Table table(out);
  out << "QM47 bench" << (results.quick ? " (quick: fewer runs)" : "") << ": each figure beside its floor, "
      << "measured in the same run. p99 by nearest rank: with fewer than 100 runs it is the largest.\n";
  for (const PlatformResults* platform : {&results.native, &results.wine}) {
    if (!platform->skipped.empty()) out << '\n' << platform->programLabel << ": not measured: " << platform->skipped << '\n';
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

void writeJson(const Results& results, const std::string& path) {
  const std::string json = object({
      {"quick", boolean(results.quick)},
      {"linux", platformJson(results.native)},
      {"wine", platformJson(results.wine)},
      {"files", filesJson(results.files)},
  });
  std::ofstream file(path);
  file << indented(json);
  file.flush();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace qm47::bench
