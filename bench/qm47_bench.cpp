// qm47-bench: how fast the program starts, answers a click and takes a burst
// of them, and what it costs to keep, each beside the floor of a bare program
// doing the same, measured in the same run. Figures, not assertions: a table
// on stdout and results.json.
//
//   qm47-bench [--out FILE] [--program PATH] [--exe PATH] [--wine-prefix DIR]
//   BENCH_QUICK=1 for fewer runs.

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "click_series.h"
#include "footprint.h"
#include "private_port.h"
#include "pty.h"
#include "report.h"
#include "results.h"
#include "started_program.h"
#include "x_session.h"
#include "xvfb.h"

namespace qm47::bench {
namespace {

struct Settings {
  std::string out = QM47_BENCH_DEFAULT_OUT;
  std::string program = QM47_PROGRAM;
  std::string floorXlib = QM47_FLOOR_XLIB;
  std::string exe = QM47_DEFAULT_EXE;
  std::string floorWin32 = QM47_FLOOR_WIN32;
  std::string wineRun = QM47_WINE_RUN;
  std::string winePrefix =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qm47-bench-wine-" +
      std::to_string(::getuid()) + "/prefix";
  bool quick = false;
  std::size_t startups = 20, clicks = 1000, burstClicks = 10000;
};

constexpr auto kLinuxTimeout = std::chrono::seconds(20);
constexpr auto kWineTimeout = std::chrono::seconds(60);
// The first Wine start makes the prefix (about 10 s, more on a busy machine).
constexpr auto kFirstWineTimeout = std::chrono::seconds(240);

e2e::ProcessOptions linuxOptions(const std::string& display) {
  e2e::ProcessOptions options;
  options.environment = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", std::nullopt}};
  options.captureErrorOutput = true;
  return options;
}

e2e::ProcessOptions wineOptions(const std::string& display) {
  e2e::ProcessOptions options;
  // A wineserver kept between the runs, as a Windows session keeps its own.
  options.environment = {{"DISPLAY", display}, {"QM47_WINESERVER_LINGER", "120"}};
  options.captureErrorOutput = true;
  return options;
}

void say(const std::string& line) { std::cerr << "qm47-bench: " << line << std::endl; }

// Program and floor take turns, so that whatever else the machine does
// weighs on both alike. `portForRun` gives each run its device; a failure to
// give one ends the bench.
void compareStartups(StartupComparison& startup, Launch program, Launch floor, std::size_t runs, e2e::XSession& screen,
                     const std::function<device::Pty&()>& portForRun, std::chrono::milliseconds firstTimeout) {
  say("start-up: " + program.label + " and " + floor.label + ", " + std::to_string(runs) + " runs each");
  const auto steadyTimeout = program.timeout;
  for (Launch* launch : {&floor, &program}) {  // warm-up, untimed: caches, and Wine's prefix
    launch->timeout = firstTimeout;
    const StartedProgram warmUp(*launch, screen, portForRun());
    launch->timeout = steadyTimeout;
  }
  for (std::size_t run = 0; run < runs; ++run) {
    for (const bool isFloor : {false, true}) {
      device::Pty& port = portForRun();
      try {
        const StartedProgram started(isFloor ? floor : program, screen, port);
        auto& mapped = isFloor ? startup.floorMapped : startup.programMapped;
        auto& ready = isFloor ? startup.floorReady : startup.programReady;
        auto& resident = isFloor ? startup.floorResident : startup.programResident;
        auto& libraries = isFloor ? startup.floorLibraries : startup.programLibraries;
        mapped.push_back(started.mappedMilliseconds());
        ready.push_back(started.readyMilliseconds());
        if (const auto kb = residentKilobytes(started.programPid())) resident.push_back(static_cast<double>(*kb));
        if (libraries.empty()) libraries = sharedLibraries(started.programPid());
      } catch (const std::exception& error) {
        ++startup.failedRuns;
        say(std::string("a start-up run failed: ") + error.what());
      }
    }
  }
}

// The click series and bursts of one program beside its floor's; the
// program's own start clicked buOpenConnection, so it is connected.
void measureClicks(PlatformResults& platform, const Settings& settings, const Launch& program, const Launch& floor,
                   e2e::XSession& screen, const std::function<device::Pty&()>& portForRun, const std::string& writePath) {
  say("click to byte: write(2) floor, " + std::to_string(settings.clicks) + " writes");
  {
    device::Pty& port = portForRun();
    platform.clicks.writeFloor = writeToByte(writePath, port, settings.clicks);
  }
  for (const bool isFloor : {true, false}) {
    const Launch& launch = isFloor ? floor : program;
    say("click to byte and burst: " + launch.label);
    device::Pty& port = portForRun();
    const StartedProgram started(launch, screen, port);
    (isFloor ? platform.clicks.windowFloor : platform.clicks.program) =
        clickToByte(screen, port, started.onScreen(kSendX), settings.clicks);
    (isFloor ? platform.bursts.floor : platform.bursts.program) =
        burst(screen, port, started.onScreen(kSendX), started.onScreen(kSendY), isFloor ? "X" : "XY",
              settings.burstClicks);
  }
}

void measurePlatform(PlatformResults& platform, const Settings& settings, const Launch& program, const Launch& floor,
                     e2e::XSession& screen, const std::function<device::Pty&()>& portForRun, const std::string& writePath,
                     std::chrono::milliseconds firstTimeout) {
  platform.programLabel = program.label;
  platform.startup.programLabel = program.label;
  platform.startup.floorLabel = floor.label;
  platform.clicks.floorLabel = floor.label;
  compareStartups(platform.startup, program, floor, settings.startups, screen, portForRun, firstTimeout);
  measureClicks(platform, settings, program, floor, screen, portForRun, writePath);
}

std::string missing(const std::vector<std::string>& paths) {
  for (const auto& path : paths)
    if (!std::filesystem::exists(path)) return path + " is not there";
  return {};
}

void addFile(Results& results, const std::string& label, const std::string& path, bool windows) {
  if (!std::filesystem::exists(path)) return;
  FileFootprint file{label, path, fileSize(path), {}, {}};
  if (windows) {
    file.importedDlls = importedDlls(path, "i686-w64-mingw32-objdump");
  } else {
    file.strippedSize = strippedSize(path, "strip");
  }
  results.files.push_back(std::move(file));
}

int run(const Settings& settings) {
  PrivatePort privatePort;
  // Wine reaches its line by the pty's own path (wine-run --com1): one line
  // for all its runs, since a new mapping restarts the wineserver.
  device::Pty wineLine;
  e2e::Xvfb xvfb;
  e2e::XSession screen(xvfb.display());
  Results results;
  results.quick = settings.quick;

  const Launch program{"qm47 (Qt 6)", {settings.program}, linuxOptions(xvfb.display()), "", kLinuxTimeout};
  const Launch floor{"floor: Xlib window", {settings.floorXlib}, linuxOptions(xvfb.display()), "", kLinuxTimeout};
  measurePlatform(
      results.native, settings, program, floor, screen, [&]() -> device::Pty& { return privatePort.renew(); },
      "/dev/ttyS0", kLinuxTimeout);

  results.wine.programLabel = "QM47.exe (Wine)";
  results.wine.skipped = missing({settings.exe, settings.floorWin32, settings.wineRun});
  if (results.wine.skipped.empty()) {
    auto wine = [&](const std::string& label, const std::string& exe) {
      return Launch{label,
                    {settings.wineRun, "--prefix", settings.winePrefix, "--com1", wineLine.slavePath(), exe},
                    wineOptions(xvfb.display()),
                    std::filesystem::path(exe).filename().string(),
                    kWineTimeout};
    };
    try {
      measurePlatform(
          results.wine, settings, wine(results.wine.programLabel, settings.exe),
          wine("floor: Win32 window (Wine)", settings.floorWin32), screen,
          [&]() -> device::Pty& { return wineLine; }, wineLine.slavePath(), kFirstWineTimeout);
    } catch (const std::exception& error) {  // the Linux figures still stand
      results.wine.skipped = error.what();
      say("Wine left out: " + results.wine.skipped);
    }
    static_cast<void>(std::system((settings.wineRun + " --prefix '" + settings.winePrefix + "' --stop").c_str()));
  }

  addFile(results, "qm47", settings.program, false);
  addFile(results, "floor: Xlib window", settings.floorXlib, false);
  addFile(results, "QM47.exe", settings.exe, true);
  addFile(results, "floor: Win32 window", settings.floorWin32, true);

  printTable(results, std::cout);
  std::filesystem::create_directories(std::filesystem::absolute(settings.out).parent_path());
  writeJson(results, settings.out);
  std::cout << "\nwritten to " << settings.out << '\n';
  return 0;
}

int usage() {
  std::cerr << "usage: qm47-bench [--out FILE] [--program PATH] [--exe PATH] [--wine-prefix DIR]\n"
               "  BENCH_QUICK=1 for fewer runs\n";
  return 2;
}

}  // namespace
}  // namespace qm47::bench

int main(int argc, char** argv) {
  qm47::bench::Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return qm47::bench::usage();
    if (arg == "--out")
      settings.out = argv[++i];
    else if (arg == "--program")
      settings.program = argv[++i];
    else if (arg == "--exe")
      settings.exe = argv[++i];
    else if (arg == "--wine-prefix")
      settings.winePrefix = argv[++i];
    else
      return qm47::bench::usage();
  }
  if (const char* quick = std::getenv("BENCH_QUICK"); quick != nullptr && std::string_view(quick) == "1") {
    settings.quick = true;
    settings.startups = 5;
    settings.clicks = 100;
    settings.burstClicks = 1000;
  }
  try {
    return qm47::bench::run(settings);
  } catch (const std::exception& error) {
    std::cerr << "qm47-bench: " << error.what() << '\n';
    return 1;
  }
}
