#pragma once
// Everything one bench run measured, each figure beside its floors and peers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "click_series.h"

namespace qm47::bench {

// One start, measured from the spawn. `ready` only for what answers clicks.
struct StartupRun {
  double mapped = 0;
  std::optional<double> ready;
  std::optional<double> residentKilobytes;
};

enum class Role { Program, Floor, Peer };

// Every start of one program in a comparison, one slot per round (empty
// where that round's run failed), so that rounds pair up.
struct StartupSeries {
  std::string name;   // its key in results.json: "qm47", "qt-widgets", "cutecom"
  std::string label;  // its rows in the table
  Role role = Role::Floor;
  std::string missing;  // why it was not measured at all, when it was not
  std::vector<std::optional<StartupRun>> rounds;
  std::vector<std::string> libraries;
  std::size_t failedRuns = 0;

  std::vector<double> mapped() const;
  std::vector<double> ready() const;
  std::vector<double> resident() const;
};

enum class Figure { Mapped, Ready };

// series.front() is the program; the others are what it is compared with.
struct StartupComparison {
  std::vector<StartupSeries> series;

  const StartupSeries& program() const { return series.front(); }
  const StartupSeries* find(const std::string& name) const;
};

// program / other, round by round, for the rounds where both ran.
std::vector<double> pairedRatios(const StartupSeries& program, const StartupSeries& other, Figure figure);

struct ClickComparison {
  std::string floorLabel;
  TimedSeries program, windowFloor, writeFloor;
};

struct BurstComparison {
  BurstResult program, floor;
};

struct FileFootprint {
  std::string label, path;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> strippedSize;
  std::vector<std::string> importedDlls;  // PE executables only
};

// One of the two programs, on its platform.
struct PlatformResults {
  std::string name;          // "linux", "wine"
  std::string programLabel;  // as its rows show it
  std::string skipped;       // why it was not measured, when it was not
  std::size_t rounds = 0;
  StartupComparison startup;
  ClickComparison clicks;
  BurstComparison bursts;
};

struct SessionBusRecord {
  std::string address;
  std::vector<std::string> startedOnDemand;  // what it had started when it was stopped
};

struct Results {
  std::string mode;  // "full", "quick", "smoke"
  SessionBusRecord sessionBus;
  std::string home;  // the private folder the programs ran with as HOME
  PlatformResults native, wine;
  std::vector<FileFootprint> files;
  std::vector<std::string> leftRunning;  // what the final check found still running
};

}  // namespace qm47::bench
