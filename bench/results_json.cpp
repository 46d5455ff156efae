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

Json verdictJson(const Verdict& verdict) {
  return {{"goal", verdict.goal}, {"met", verdict.met}, {"figures", verdict.detail}};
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
  json["failed_runs"] = series.failures;
  if (series.role != Role::Program) {
    Json ratios = {{"mapped", spread(pairedRatios(startup.program(), series, Figure::Mapped))}};
    const auto ready = pairedRatios(startup.program(), series, Figure::Ready);
    if (!ready.empty()) ratios["ready"] = spread(ready);
    json["program_over_this"] = ratios;
  }
  return json;
}

Json startupJson(const PlatformResults& platform) {
  Json json = {{"definition", kStartupDefinition}, {"unit", "ms"}, {"rounds", platform.rounds}};
  for (const auto& series : platform.startup.series) json[series.name] = seriesJson(platform.startup, series);
  json["goal"] = verdictJson(startupVerdict(platform));
  return json;
}

Json timedJson(const TimedSeries& series) {
  return {{"ms", summary(series.milliseconds)}, {"lost", series.lost}, {"extra", series.extra}};
}

Json burstJson(const BurstResult& burst) {
  return {{"clicks", burst.clicks},
          {"received", burst.received.size()},
          {"before_first_click", burst.before},
          {"x", burst.count('X')},
          {"y", burst.count('Y')},
          {"repeated_neighbours", burst.repeats()},
          {"first_difference", burst.exact() ? Json(nullptr) : Json(burst.firstMismatch())},
          {"exact", burst.exact()},
          {"inject_seconds", burst.injectSeconds},
          {"deliver_seconds", burst.deliverSeconds},
          {"clicks_per_second", burst.clicksPerSecond()}};
}

const char* spacingKey(Spacing spacing) { return spacing == Spacing::BackToBack ? "back_to_back" : "paced"; }

Json subjectJson(const ClickComparison& clicks, const ClickSubject& subject) {
  Json json = {{"label", subject.label}, {"role", roleName(subject.role)}, {"failed_blocks", subject.failures}};
  for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
    Json one = {{"pooled", timedJson(subject.pooled(spacing))}};
    std::vector<double> p50s, p99s;
    Json blocks = Json::array();
    for (const auto& block : subject.blocks) {
      if (!block) {
        blocks.push_back(nullptr);
        continue;
      }
      const TimedSeries& series = spacing == Spacing::BackToBack ? block->backToBack : block->spaced;
      blocks.push_back(timedJson(series));
      const Summary figures = summarize(series.milliseconds);
      p50s.push_back(figures.median);
      p99s.push_back(figures.p99);
    }
    one["blocks"] = blocks;
    one["p50_spread"] = spread(p50s);
    one["p99_spread"] = spread(p99s);
    if (&subject != &clicks.program())
      one["program_p99_over_this"] = spread(pairedBlockRatios(
          clicks.program(), subject, [spacing](const ClickBlock& block) { return p99Of(block, spacing); }));
    json[spacingKey(spacing)] = one;
  }
  Json bursts = Json::array();
  for (const auto& block : subject.blocks) bursts.push_back(block ? burstJson(block->burst) : Json(nullptr));
  json["bursts"] = bursts;
  if (&subject != &clicks.program())
    json["program_burst_rate_over_this"] = spread(pairedBlockRatios(clicks.program(), subject, [](const ClickBlock& block) {
      return std::optional<double>(block.burst.clicksPerSecond());
    }));
  return json;
}

Json clicksJson(const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  Json json = {{"definition", kClickDefinition},
               {"burst_definition", kBurstDefinition},
               {"paced_ms", clicks.spacing.count()},
               {"floor", clickFloorName(platform)}};
  for (const auto& subject : clicks.subjects) json[subject.name] = subjectJson(clicks, subject);
  json["floor_write"] = timedJson(clicks.writeFloor);
  json["goals"] = {{"back_to_back", verdictJson(clickVerdict(platform, Spacing::BackToBack))},
                   {"paced", verdictJson(clickVerdict(platform, Spacing::Spaced))},
                   {"burst", verdictJson(burstVerdict(platform))}};
  return json;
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
  if (!platform.skipped.empty())
    return {{"program", platform.programLabel},
            {"skipped", platform.skipped},
            {"left_out_by_choice", platform.leftOutByChoice}};
  return {{"program", platform.programLabel},
          {"startup", startupJson(platform)},
          {"click_to_byte", clicksJson(platform)},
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
      {"verdict", {{"measured", results.failures.empty()}, {"failures", results.failures}}},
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
