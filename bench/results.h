#pragma once
// Everything one bench run measured, each figure beside its floor.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "click_series.h"

namespace qm47::bench {

struct StartupComparison {
  std::string programLabel, floorLabel;
  std::vector<double> programMapped, programReady, floorMapped, floorReady;  // ms
  std::vector<double> programResident, floorResident;                      // kB
  std::vector<std::string> programLibraries, floorLibraries;
  std::size_t failedRuns = 0;
};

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
  std::string name;           // "linux", "wine"
  std::string programLabel;   // as its rows show it
  std::string skipped;        // why it was not measured, when it was not
  StartupComparison startup;
  ClickComparison clicks;
  BurstComparison bursts;
};

struct Results {
  bool quick = false;
  PlatformResults native, wine;
  std::vector<FileFootprint> files;
};

}  // namespace qm47::bench
