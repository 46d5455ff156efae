#include "startup_rounds.h"

#include <iostream>

#include "footprint.h"
#include "stop_signals.h"

namespace qm47::bench {
namespace {

// Long enough for a dialog a program shows at its start to come up beside
// its main window.
constexpr auto kOtherWindowsWatch = std::chrono::seconds(1);

void Say(const std::string& line) { std::cerr << "qm47-bench: " << line << std::endl; }

StartupSeries SeriesFor(const Launch& launch, std::size_t rounds) {
  StartupSeries series;
  series.name = launch.name;
  series.label = launch.label;
  series.role = launch.role;
  series.rounds.resize(rounds);
  return series;
}

// The untimed first start: it also shows that the window timed is the main
// window, with nothing else of the program's on the screen beside it.
void WarmUp(const Launch& launch, desktop::XSession& screen, device::Pty& port, std::chrono::milliseconds timeout) {
  Launch first = launch;
  first.timeout = timeout;
  StartedProgram started(first, screen, port);
  if (const auto others = started.OtherWindowsWithin(kOtherWindowsWatch); !others.empty()) {
    std::string list;
    for (const auto& other : others) list += (list.empty() ? "" : ", ") + other;
    throw std::runtime_error(launch.label +
                             " showed other windows beside its main window (a first-run dialog?): " + list);
  }
  started.End();
}

}  // namespace

StartupComparison CompareStartups(const std::vector<Launch>& launches, std::vector<StartupSeries> missing,
                                  std::size_t rounds, desktop::XSession& screen,
                                  const std::function<device::Pty&()>& portForRun,
                                  std::chrono::milliseconds warmUpTimeout) {
  std::vector<const Launch*> running;
  for (const Launch& launch : launches) {
    try {
      WarmUp(launch, screen, portForRun(), warmUpTimeout);
    } catch (const StopRequested&) {
      throw;
    } catch (const std::exception& error) {
      if (launch.role != Role::Peer) throw;
      StartupSeries left = SeriesFor(launch, 0);
      left.missing = std::string("it did not start as a returning user's would: ") + error.what();
      Say(launch.name + " left out: " + left.missing);
      missing.push_back(std::move(left));
      continue;
    }
    running.push_back(&launch);
  }

  StartupComparison comparison;
  for (const Launch* launch : running) comparison.series.push_back(SeriesFor(*launch, rounds));
  Say("start-up: " + std::to_string(rounds) + " rounds of " + std::to_string(running.size()) + " programs");
  for (std::size_t round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < running.size(); ++turn) {
      const std::size_t which = (round + turn) % running.size();
      StartupSeries& series = comparison.series[which];
      try {
        StartedProgram started(*running[which], screen, portForRun());
        const StartupRun run = started.Run();
        if (series.libraries.empty()) series.libraries = SharedLibraries(started.ProgramPid());
        started.End();
        series.rounds[round] = run;
      } catch (const StopRequested&) {
        throw;
      } catch (const std::exception& error) {
        series.failures.push_back(error.what());
        Say(std::string("a start-up run failed: ") + error.what());
      }
    }
  }
  for (auto& left : missing) comparison.series.push_back(std::move(left));
  return comparison;
}

}  // namespace qm47::bench
