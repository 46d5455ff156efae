// results.json, written by hand: the same figures as the table, for tools.

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "goals.h"
#include "report.h"
#include "summary.h"

namespace qm47::bench {
namespace {

std::string text(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      static_cast<void>(std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string number(double value) {
  char out[32];
  static_cast<void>(std::snprintf(out, sizeof out, "%.6g", value));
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
  const double readyRatio = startupRatio(startup);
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
