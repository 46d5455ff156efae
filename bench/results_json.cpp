// results.json: the same figures as the table, for tools.

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

#include "goals.h"
#include "report.h"
#include "summary.h"

namespace qm47::bench {
namespace {

// Keys in the order they are written, as a reader of the file expects them.
using Json = nlohmann::ordered_json;

Json summary(const std::vector<double>& values) {
  const Summary s = summarize(values);
  return {{"runs", s.count}, {"median", s.median}, {"p99", s.p99}, {"min", s.min}, {"max", s.max}};
}

Json spread(const std::vector<double>& ratios) {
  const Summary s = summarize(ratios);
  return {{"pairs", s.count}, {"min", s.min}, {"median", s.median}, {"max", s.max}};
}

const char* roleName(Role role) {
  switch (role) {
    case Role::Program:
      return "program";
    case Role::Floor:
      return "floor";
    case Role::Peer:
      return "peer";
  }
  return "";
}

Json seriesJson(const StartupComparison& startup, const StartupSeries& series) {
  Json json = {{"label", series.label}, {"role", roleName(series.role)}};
  if (!series.missing.empty()) {
    json["missing"] = series.missing;
    return json;
  }
  json["mapped"] = summary(series.mapped());
  if (!series.ready().empty()) json["ready"] = summary(series.ready());
  json["failed_runs"] = series.failedRuns;
  if (series.role != Role::Program) {
    Json ratios = {{"mapped", spread(pairedRatios(startup.program(), series, Figure::Mapped))}};
    const auto ready = pairedRatios(startup.program(), series, Figure::Ready);
    if (!ready.empty()) ratios["ready"] = spread(ready);
    json["program_over_this"] = ratios;
  }
  return json;
}

Json startupJson(const PlatformResults& platform) {
  const StartupVerdict verdict = startupVerdict(platform);
  Json json = {{"definition", kStartupDefinition}, {"unit", "ms"}, {"rounds", platform.rounds}};
  for (const auto& series : platform.startup.series) json[series.name] = seriesJson(platform.startup, series);
  json["goal"] = {{"goal", verdict.goal}, {"met", verdict.met}, {"figures", verdict.detail}};
  return json;
}

Json timedJson(const TimedSeries& series) {
  return {{"ms", summary(series.milliseconds)}, {"lost", series.lost}, {"extra", series.extra}};
}

Json clicksJson(const ClickComparison& clicks) {
  return {{"definition", kClickDefinition},
          {"program", timedJson(clicks.program)},
          {"floor", clicks.floorLabel},
          {"floor_click", timedJson(clicks.windowFloor)},
          {"floor_write", timedJson(clicks.writeFloor)},
          {"p99_difference_to_click_floor_ms", clickP99Difference(clicks)},
          {"goal", {{"goal", "p99 within 2 ms of the click floor, one byte per click"}, {"met", clickGoalMet(clicks)}}}};
}

Json burstJson(const BurstResult& burst) {
  return {{"clicks", burst.clicks},
          {"received", burst.received.size()},
          {"x", burst.count('X')},
          {"y", burst.count('Y')},
          {"repeated_neighbours", burst.repeats()},
          {"first_difference", burst.exact() ? Json(nullptr) : Json(burst.firstMismatch())},
          {"exact", burst.exact()},
          {"inject_seconds", burst.injectSeconds},
          {"deliver_seconds", burst.deliverSeconds},
          {"clicks_per_second", burst.clicksPerSecond()}};
}

Json burstsJson(const BurstComparison& bursts) {
  return {{"definition", kBurstDefinition},
          {"program", burstJson(bursts.program)},
          {"floor", burstJson(bursts.floor)},
          {"goal", {{"goal", "zero lost, doubled or reordered bytes"}, {"met", bursts.program.exact()}}}};
}

Json residentJson(const StartupComparison& startup) {
  Json json = {{"unit", "kB"}, {"at", "ready, or mapped for the peers"}};
  for (const auto& series : startup.series) {
    if (!series.missing.empty()) continue;
    Json one = {{"vmrss", summary(series.resident())}};
    if (!series.libraries.empty()) one["shared_libraries"] = series.libraries;
    json[series.name] = one;
  }
  return json;
}

Json platformJson(const PlatformResults& platform) {
  if (!platform.skipped.empty()) return {{"program", platform.programLabel}, {"skipped", platform.skipped}};
  return {{"program", platform.programLabel},
          {"startup", startupJson(platform)},
          {"click_to_byte", clicksJson(platform.clicks)},
          {"burst", burstsJson(platform.bursts)},
          {"resident_memory", residentJson(platform.startup)}};
}

Json filesJson(const std::vector<FileFootprint>& files) {
  Json entries = Json::array();
  for (const auto& file : files) {
    Json entry = {{"label", file.label}, {"path", file.path}, {"bytes", file.size}};
    if (file.strippedSize) entry["stripped_bytes"] = *file.strippedSize;
    if (!file.importedDlls.empty()) entry["imported_dlls"] = file.importedDlls;
    if (file.label == "QM47.exe")
      entry["goal"] = {{"goal", "under 1 MiB"}, {"met", file.size < kExecutableSizeGoal}};
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

void writeJson(const Results& results, const std::string& path) {
  const Json json = {
      {"mode", results.mode},
      {"session_bus",
       {{"daemon", "dbus-daemon --session, private to this run"},
        {"address", results.sessionBus.address},
        {"started_on_demand", results.sessionBus.startedOnDemand}}},
      {"home", results.home},
      {"linux", platformJson(results.native)},
      {"wine", platformJson(results.wine)},
      {"files", filesJson(results.files)},
      {"left_running", results.leftRunning},
  };
  std::ofstream file(path);
  file << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  file.flush();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace qm47::bench
