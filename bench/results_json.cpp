// results.json: the same figures as the table, for tools.

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "goals.h"
#include "report.h"
#include "summary.h"

namespace qm47::bench {
namespace {

// Keys in the order they are written, as a reader of the file expects them.
using Json = nlohmann::ordered_json;

// The summary and every value it was made from, so that a verdict can be
// checked, or judged otherwise, later.
Json SummaryJson(const std::vector<double>& values) {
  const Summary s = Summarize(values);
  return {{"runs", s.count}, {"median", s.median}, {"p99", s.p99}, {"min", s.min}, {"max", s.max}, {"values", values}};
}

Json OptionalJson(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// Round by round, as the pairs are made: null for a round that failed.
Json RoundsJson(const StartupSeries& series) {
  Json rounds = Json::array();
  for (const auto& run : series.rounds) {
    if (!run) {
      rounds.push_back(nullptr);
      continue;
    }
    rounds.push_back(
        {{"mapped", run->mapped}, {"ready", OptionalJson(run->ready)}, {"kb", OptionalJson(run->residentKilobytes)}});
  }
  return rounds;
}

Json LoadJson(const std::vector<SectionLoad>& sections) {
  const auto averages = [](const std::optional<std::array<double, 3>>& load) {
    return load ? Json(*load) : Json(nullptr);
  };
  Json json = Json::array();
  for (const auto& section : sections)
    json.push_back({{"section", section.section}, {"start", averages(section.start)}, {"end", averages(section.end)}});
  return json;
}

Json Spread(const std::vector<double>& ratios) {
  const Summary s = Summarize(ratios);
  return {{"pairs", s.count}, {"min", s.min}, {"median", s.median}, {"max", s.max}};
}

Json VerdictJson(const Verdict& verdict) {
  Json json = {{"goal", verdict.goal},
               {"met", verdict.met},
               {"outcome", OutcomeName(verdict.outcome)},
               {"figures", verdict.detail}};
  if (const auto& interval = verdict.interval) {
    json["p99_ratio"] = {{"pooled", interval->ratio},
                         {"interval_95", {interval->low, interval->high}},
                         {"share_within_goal", interval->shareWithinGoal},
                         {"resamples", kResamples},
                         {"clicks", {{"program", interval->numeratorValues}, {"floor", interval->denominatorValues}}},
                         {"blocks", interval->blocks}};
  }
  return json;
}

const char* RoleName(Role role) {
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

Json SeriesJson(const StartupComparison& startup, const StartupSeries& series) {
  Json json = {{"label", series.label}, {"role", RoleName(series.role)}};
  if (!series.missing.empty()) {
    json["missing"] = series.missing;
    return json;
  }
  json["rounds"] = RoundsJson(series);
  json["mapped"] = SummaryJson(series.Mapped());
  if (!series.Ready().empty()) json["ready"] = SummaryJson(series.Ready());
  json["failed_runs"] = series.failures;
  if (series.role != Role::Program) {
    Json ratios = {{"mapped", Spread(PairedRatios(startup.Program(), series, Figure::Mapped))}};
    const auto ready = PairedRatios(startup.Program(), series, Figure::Ready);
    if (!ready.empty()) ratios["ready"] = Spread(ready);
    json["program_over_this"] = ratios;
  }
  return json;
}

Json StartupJson(const PlatformResults& platform) {
  Json json = {{"definition", kStartupDefinition}, {"unit", "ms"}, {"rounds", platform.rounds}};
  for (const auto& series : platform.startup.series) json[series.name] = SeriesJson(platform.startup, series);
  json["goal"] = VerdictJson(StartupVerdict(platform));
  return json;
}

Json TimedJson(const TimedSeries& series) {
  return {{"ms", SummaryJson(series.milliseconds)}, {"lost", series.lost}, {"extra", series.extra}};
}

Json BurstJson(const BurstResult& burst) {
  return {{"clicks", burst.clicks},
          {"received", burst.received.size()},
          {"before_first_click", burst.before},
          {"x", burst.Count('X')},
          {"y", burst.Count('Y')},
          {"repeated_neighbours", burst.Repeats()},
          {"first_difference", burst.Exact() ? Json(nullptr) : Json(burst.FirstMismatch())},
          {"exact", burst.Exact()},
          {"inject_seconds", burst.injectSeconds},
          {"deliver_seconds", burst.deliverSeconds},
          {"clicks_per_second", burst.ClicksPerSecond()}};
}

const char* SpacingKey(Spacing spacing) { return spacing == Spacing::BackToBack ? "back_to_back" : "paced"; }

Json SubjectJson(const ClickComparison& clicks, const ClickSubject& subject) {
  Json json = {{"label", subject.label}, {"role", RoleName(subject.role)}, {"failed_blocks", subject.failures}};
  for (const Spacing spacing : {Spacing::BackToBack, Spacing::Spaced}) {
    Json one = {{"pooled", TimedJson(subject.Pooled(spacing))}};
    std::vector<double> p50s, p99s;
    Json blocks = Json::array();
    for (const auto& block : subject.blocks) {
      if (!block) {
        blocks.push_back(nullptr);
        continue;
      }
      const TimedSeries& series = spacing == Spacing::BackToBack ? block->backToBack : block->spaced;
      blocks.push_back(TimedJson(series));
      const Summary figures = Summarize(series.milliseconds);
      p50s.push_back(figures.median);
      p99s.push_back(figures.p99);
    }
    one["blocks"] = blocks;
    one["p50_spread"] = Spread(p50s);
    one["p99_spread"] = Spread(p99s);
    if (&subject != &clicks.Program()) {
      one["program_p99_over_this"] = Spread(PairedBlockRatios(
          clicks.Program(), subject, [spacing](const ClickBlock& block) { return P99Of(block, spacing); }));
    }
    json[SpacingKey(spacing)] = one;
  }
  Json bursts = Json::array();
  for (const auto& block : subject.blocks) bursts.push_back(block ? BurstJson(block->burst) : Json(nullptr));
  json["bursts"] = bursts;
  if (&subject != &clicks.Program()) {
    json["program_burst_rate_over_this"] =
        Spread(PairedBlockRatios(clicks.Program(), subject, [](const ClickBlock& block) {
          return std::optional<double>(block.burst.ClicksPerSecond());
        }));
  }
  return json;
}

Json ClicksJson(const PlatformResults& platform) {
  const ClickComparison& clicks = platform.clicks;
  Json json = {{"definition", kClickDefinition},
               {"burst_definition", kBurstDefinition},
               {"paced_ms", clicks.spacing.count()},
               {"floor", ClickFloorName(platform)}};
  for (const auto& subject : clicks.subjects) json[subject.name] = SubjectJson(clicks, subject);
  json["floor_write"] = TimedJson(clicks.writeFloor);
  json["goals"] = {{"back_to_back", VerdictJson(ClickVerdict(platform, Spacing::BackToBack))},
                   {"paced", VerdictJson(ClickVerdict(platform, Spacing::Spaced))},
                   {"burst", VerdictJson(BurstVerdict(platform))}};
  return json;
}

Json ResidentJson(const StartupComparison& startup) {
  Json json = {{"unit", "kB"}, {"at", "ready, or mapped for the peers"}};
  for (const auto& series : startup.series) {
    if (!series.missing.empty()) continue;
    Json one = {{"vmrss", SummaryJson(series.Resident())}};
    if (!series.libraries.empty()) one["shared_libraries"] = series.libraries;
    json[series.name] = one;
  }
  return json;
}

Json PlatformJson(const PlatformResults& platform) {
  if (!platform.skipped.empty()) {
    return {{"program", platform.programLabel},
            {"skipped", platform.skipped},
            {"left_out_by_choice", platform.leftOutByChoice}};
  }
  return {{"program", platform.programLabel},
          {"load_averages", LoadJson(platform.load)},
          {"startup", StartupJson(platform)},
          {"click_to_byte", ClicksJson(platform)},
          {"resident_memory", ResidentJson(platform.startup)}};
}

Json FilesJson(const std::vector<FileFootprint>& files) {
  Json entries = Json::array();
  for (const auto& file : files) {
    Json entry = {{"label", file.label}, {"path", file.path}, {"bytes", file.size}};
    if (file.strippedSize) entry["stripped_bytes"] = *file.strippedSize;
    if (!file.importedDlls.empty()) entry["imported_dlls"] = file.importedDlls;
    if (file.label == "QM47.exe")
      entry["goal"] = {{"goal", ExecutableSizeGoalText()}, {"met", ExecutableSizeGoalMet(file.size)}};
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

void WriteJson(const Results& results, const std::string& path) {
  const Json json = {
      {"mode", results.mode},
      {"verdict", {{"measured", results.failures.empty()}, {"failures", results.failures}}},
      {"session_bus",
       {{"daemon", "dbus-daemon --session, private to this run"},
        {"address", results.sessionBus.address},
        {"started_on_demand", results.sessionBus.startedOnDemand}}},
      {"home", results.home},
      {"linux", PlatformJson(results.native)},
      {"wine", PlatformJson(results.wine)},
      {"files", FilesJson(results.files)},
      {"left_running", results.leftRunning},
  };
  std::ofstream file(path);
  file << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  file.flush();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace qm47::bench
