#include "startup_rounds.h"

#include <iostream>

#include "footprint.h"
#include "stop_signals.h"

namespace qm47::bench {
namespace {

void say(const std::string& line) { std::cerr << "qm47-bench: " << line << std::endl; }

StartupSeries seriesFor(const Launch& launch, std::size_t rounds) {
  StartupSeries series;
  series.name = launch.name;
  series.label = launch.label;
  series.role = launch.role;
  series.rounds.resize(rounds);
  return series;
}

}  // namespace

StartupComparison compareStartups(const std::vector<Launch>& launches, std::vector<StartupSeries> missing,
                                  std::size_t rounds, desktop::XSession& screen,
                                  const std::function<device::Pty&()>& portForRun,
                                  std::chrono::milliseconds warmUpTimeout) {
  std::vector<const Launch*> running;
  for (const Launch& launch : launches) {
    Launch warmUp = launch;
    warmUp.timeout = warmUpTimeout;
    try {
      const StartedProgram started(warmUp, screen, portForRun());
    } catch (const StopRequested&) {
      throw;
    } catch (const std::exception& error) {
      if (launch.role != Role::Peer) throw;
      StartupSeries left = seriesFor(launch, 0);
      left.missing = std::string("it did not start: ") + error.what();
      say(launch.name + " left out: " + left.missing);
      missing.push_back(std::move(left));
      continue;
    }
    running.push_back(&launch);
  }

  StartupComparison comparison;
  for (const Launch* launch : running) comparison.series.push_back(seriesFor(*launch, rounds));
  say("start-up: " + std::to_string(rounds) + " rounds of " + std::to_string(running.size()) + " programs");
  for (std::size_t round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < running.size(); ++turn) {
      const std::size_t which = (round + turn) % running.size();
      StartupSeries& series = comparison.series[which];
      try {
        const StartedProgram started(*running[which], screen, portForRun());
        series.rounds[round] = started.run();
        if (series.libraries.empty()) series.libraries = sharedLibraries(started.programPid());
      } catch (const StopRequested&) {
        throw;
      } catch (const std::exception& error) {
        ++series.failedRuns;
        say(std::string("a start-up run failed: ") + error.what());
      }
    }
  }
  for (auto& left : missing) comparison.series.push_back(std::move(left));
  return comparison;
}

}  // namespace qm47::bench
