#pragma once
// Everything one bench run measured, each figure beside its floors and peers.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "click_figures.h"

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
  std::vector<std::string> failures;  // why each failed run failed

  std::vector<double> Mapped() const;
  std::vector<double> Ready() const;
  std::vector<double> Resident() const;
};

enum class Figure { Mapped, Ready };

// series.front() is the program; the others are what it is compared with.
struct StartupComparison {
  std::vector<StartupSeries> series;

  const StartupSeries& Program() const { return series.front(); }
  const StartupSeries* Find(const std::string& name) const;
};

// program / other, round by round, for the rounds where both ran.
std::vector<double> PairedRatios(const StartupSeries& program, const StartupSeries& other, Figure figure);

// One start of a program for its clicks: a warm-up, clicks back to back,
// clicks a person's pace apart, and a burst, each on a quiet line.
struct ClickBlock {
  TimedSeries backToBack, spaced;
  BurstResult burst;
};

enum class Spacing { BackToBack, Spaced };

// The program, or one floor, for its clicks: one block per turn, empty where
// the turn failed, so that blocks pair up like start-up rounds.
struct ClickSubject {
  std::string name, label;
  Role role = Role::Floor;
  std::string burstPattern;  // the bytes its burst's clicks bring, by turn
  std::vector<std::optional<ClickBlock>> blocks;
  std::vector<std::string> failures;  // why each failed block failed

  // Every block's clicks of one spacing as one series.
  TimedSeries Pooled(Spacing spacing) const;
};

// The program against its floors, block by block: blocks alternate in an
// order that turns by one each block.
struct ClickComparison {
  std::chrono::milliseconds spacing{0};  // between the spaced clicks
  std::vector<ClickSubject> subjects;    // front: the program
  TimedSeries writeFloor;

  const ClickSubject& Program() const { return subjects.front(); }
  const ClickSubject* Find(const std::string& name) const;
};

// A figure of one block of the program over the same of the other, for the
// blocks where both ran.
std::vector<double> PairedBlockRatios(const ClickSubject& program, const ClickSubject& other,
                                      const std::function<std::optional<double>(const ClickBlock&)>& figure);

struct FileFootprint {
  std::string label, path;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> strippedSize;
  std::vector<std::string> importedDlls;  // PE executables only
};

// One of the two programs, on its platform.
// The machine's load averages over 1, 5 and 15 minutes (/proc/loadavg) as a
// section started and as it ended: a figure from a loaded machine can be
// told apart later.
struct SectionLoad {
  std::string section;  // "startup", "clicks"
  std::optional<std::array<double, 3>> start, end;
};

struct PlatformResults {
  std::string name;              // "linux", "wine"
  std::string programLabel;      // as its rows show it
  std::string skipped;           // why it was not measured, when it was not
  bool leftOutByChoice = false;  // skipped because the run was asked to (--smoke, --no-wine)
  std::size_t rounds = 0;
  StartupComparison startup;
  ClickComparison clicks;
  std::vector<SectionLoad> load;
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
  std::vector<std::string> failures;     // what kept a section from measuring; the run fails with any
};

}  // namespace qm47::bench
