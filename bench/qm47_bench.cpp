// qm47-bench: how fast the program starts, answers a click and takes a burst
// of them, and what it costs to keep, each beside the floor of a bare program
// doing the same and the peers a user would compare it with, measured in the
// same run. Figures, not assertions: a table on stdout and results.json.
//
//   qm47-bench [--out FILE] [--program PATH] [--exe PATH] [--wine-prefix DIR] [--no-wine] [--smoke]
//   BENCH_QUICK=1 for fewer runs; --smoke for one round, a few clicks and no Wine.
//
// Exits with 0 when every section measured what it should (goals met or
// not: those are figures), 1 when one could not (the reasons are in the
// table and in results.json), 128 + N when stopped by signal N.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "bench_desktop.h"
#include "click_series.h"
#include "file_text.h"
#include "footprint.h"
#include "goals.h"
#include "peers.h"
#include "private_namespace.h"
#include "private_port_device.h"
#include "process_sweep.h"
#include "pty.h"
#include "report.h"
#include "results.h"
#include "startup_rounds.h"
#include "stop_signals.h"

namespace qm47::bench {
namespace {

struct Settings {
  std::string out = QM47_BENCH_DEFAULT_OUT;
  std::string program = QM47_PROGRAM;
  std::string floorXlib = QM47_FLOOR_XLIB;
  std::string floorQtWidgets = QM47_FLOOR_QT_WIDGETS;
  std::string exe = QM47_DEFAULT_EXE;
  std::string floorWin32 = QM47_FLOOR_WIN32;
  std::string floorWin32Buttons = QM47_FLOOR_WIN32_BUTTONS;
  std::string wineRun = QM47_WINE_RUN;
  // Kept in the build tree between runs: making one takes a while and 600 MB.
  std::string winePrefix = QM47_BENCH_DEFAULT_WINE_PREFIX;
  std::string mode = "full";
  bool wine = true;
  std::string wineLeftOut;  // why, when it is
  std::size_t rounds = 20;
  // Per block: clicks back to back, clicks kPace apart, clicks of a burst.
  // Enough, pooled, for the p99 ratio's interval to be narrower than 1.0 to
  // 1.25 at the spread the bench sees (docs/internals.md, "The tests"): a
  // click's tail is long back to back and short paced.
  std::size_t blocks = 10, clicks = 500, pacedClicks = 150, burstClicks = 2000;
};

// A person's pace, about the fastest anyone clicks.
constexpr auto kPace = std::chrono::milliseconds(10);
constexpr std::size_t kWarmUpClicks = 10;

constexpr auto kLinuxTimeout = std::chrono::seconds(20);
constexpr auto kWineTimeout = std::chrono::seconds(60);
// The first Wine start makes the prefix (about 10 s, more on a busy machine).
constexpr auto kFirstWineTimeout = std::chrono::seconds(240);

void Say(const std::string& line) { std::cerr << "qm47-bench: " << line << std::endl; }

std::optional<std::array<double, 3>> LoadAverages() {
  std::istringstream text(posix::FileText("/proc/loadavg").value_or(""));
  std::array<double, 3> averages{};
  if (!(text >> averages[0] >> averages[1] >> averages[2])) return std::nullopt;
  return averages;
}

// Runs one section of a platform's measurements, noting the load averages
// as it starts and as it ends, however it ends.
void Section(PlatformResults& platform, const std::string& name, const std::function<void()>& measure) {
  SectionLoad load{name, LoadAverages(), std::nullopt};
  try {
    measure();
  } catch (...) {
    load.end = LoadAverages();
    platform.load.push_back(load);
    throw;
  }
  load.end = LoadAverages();
  platform.load.push_back(load);
}

Launch MakeLaunch(std::string name, std::string label, Role role, std::vector<std::string> command,
                  desktop::ProcessOptions options, std::chrono::milliseconds timeout) {
  Launch made;
  made.name = std::move(name);
  made.label = std::move(label);
  made.role = role;
  made.command = std::move(command);
  made.options = std::move(options);
  made.timeout = timeout;
  if (role == Role::Floor) {  // a bare window, unless it has the form's buttons (WithTheFormsButtons)
    made.bytesPerProbe = 2;
    made.burstPattern = "X";
  }
  return made;
}

// A floor with the form's buttons clicks as the program does: buOpenConnection
// opens the port and writes nothing, buSendX and buSendY write their bytes.
Launch WithTheFormsButtons(Launch launch) {
  launch.bytesPerProbe = 1;
  launch.burstPattern = "XY";
  return launch;
}

ClickSubject SubjectFor(const Launch& launch, std::size_t blocks) {
  ClickSubject subject;
  subject.name = launch.name;
  subject.label = launch.label;
  subject.role = launch.role;
  subject.burstPattern = launch.burstPattern;
  subject.blocks.resize(blocks);
  return subject;
}

ClickBlock MeasureClickBlock(const Settings& settings, const Launch& launch, const std::string& burstPattern,
                             desktop::XSession& screen, device::Pty& port) {
  StartedProgram started(launch, screen, port);
  started.Settle();
  const desktop::Point sendX = started.OnScreen(kSendX), sendY = started.OnScreen(kSendY);
  if (const TimedSeries warmUp = ClickToByte(screen, port, sendX, kWarmUpClicks); !warmUp.Clean()) {
    throw std::runtime_error(launch.label + ": its untimed clicks: " + std::to_string(warmUp.lost) +
                             " brought no byte, " + std::to_string(warmUp.extra) + " bytes came unasked");
  }
  ClickBlock block;
  ReachStage("clicks-" + launch.name);
  block.backToBack = ClickToByte(screen, port, sendX, settings.clicks);
  block.spaced = ClickToByte(screen, port, sendX, settings.pacedClicks, kPace);
  block.burst = Burst(screen, port, sendX, sendY, burstPattern, settings.burstClicks);
  started.End();
  return block;
}

// The program's clicks and bursts beside its floors', block by block; each
// block starts each of them once, and its start clicks buOpenConnection, so
// it is connected.
void MeasureClicks(PlatformResults& platform, const Settings& settings, const std::vector<Launch>& subjects,
                   desktop::XSession& screen, const std::function<device::Pty&()>& portForRun,
                   const std::string& writePath) {
  ClickComparison& clicks = platform.clicks;
  clicks.spacing = kPace;
  for (const Launch& launch : subjects) clicks.subjects.push_back(SubjectFor(launch, settings.blocks));
  Say("click to byte: write(2) floor, " + std::to_string(settings.clicks * settings.blocks) + " writes");
  clicks.writeFloor = WriteToByte(writePath, portForRun(), settings.clicks * settings.blocks);
  Say("clicks and bursts: " + std::to_string(settings.blocks) + " blocks of " + std::to_string(subjects.size()) +
      " programs");
  for (std::size_t block = 0; block < settings.blocks; ++block) {
    for (std::size_t turn = 0; turn < subjects.size(); ++turn) {
      const std::size_t which = (block + turn) % subjects.size();
      ClickSubject& subject = clicks.subjects[which];
      try {
        subject.blocks[block] =
            MeasureClickBlock(settings, subjects[which], subject.burstPattern, screen, portForRun());
      } catch (const StopRequested&) {
        throw;
      } catch (const std::exception& error) {
        subject.failures.push_back(error.what());
        Say(std::string("a click block failed: ") + error.what());
      }
    }
  }
}

void MeasureLinux(Results& results, const Settings& settings, BenchDesktop& desktop,
                  private_port::PrivatePort& privatePort) {
  desktop::ProcessOptions options;
  options.environment = desktop.Environment();
  options.environment["QT_QPA_PLATFORM"] = "xcb";
  options.captureErrorOutput = true;

  const Launch program = MakeLaunch("qm47", "qm47 (Qt 6)", Role::Program, {settings.program}, options, kLinuxTimeout);
  const Launch qtWidgets =
      WithTheFormsButtons(MakeLaunch(kToolkitFloor, "floor: Qt Widgets, the five buttons", Role::Floor,
                                     {settings.floorQtWidgets}, options, kLinuxTimeout));
  const Launch xlib =
      MakeLaunch(kBareWindowFloor, "floor: Xlib window", Role::Floor, {settings.floorXlib}, options, kLinuxTimeout);
  std::vector<Launch> launches = {program, qtWidgets, xlib};
  PeerLaunches peers = FindPeerLaunches(options, kLinuxTimeout);
  for (auto& peer : peers.found) launches.push_back(std::move(peer));
  for (const auto& left : peers.missing) Say(left.name + " left out: " + left.missing);

  PlatformResults& platform = results.native;
  platform.name = "linux";
  platform.programLabel = program.label;
  platform.rounds = settings.rounds;
  const auto portForRun = [&]() -> device::Pty& { return privatePort.PlugInNew(); };
  try {
    Section(platform, "startup", [&] {
      platform.startup = CompareStartups(launches, std::move(peers.missing), settings.rounds, desktop.Screen(),
                                         portForRun, kLinuxTimeout);
    });
    Section(platform, "clicks", [&] {
      MeasureClicks(platform, settings, {program, qtWidgets, xlib}, desktop.Screen(), portForRun, "/dev/ttyS0");
    });
  } catch (const StopRequested&) {
    throw;
  } catch (const std::exception& error) {  // the rest still runs, and the run fails
    platform.skipped = error.what();
    Say("Linux left out: " + platform.skipped);
  }
}

// Stops the prefix's wineserver and what runs around it, however the Wine
// part ends.
class WineServerStop {
 public:
  WineServerStop(std::string wineRun, std::string prefix) : wineRun_(std::move(wineRun)), prefix_(std::move(prefix)) {}
  WineServerStop(const WineServerStop&) = delete;
  WineServerStop& operator=(const WineServerStop&) = delete;
  ~WineServerStop() {
    try {
      desktop::Process stop({wineRun_, "--prefix", prefix_, "--stop"});
      static_cast<void>(stop.WaitFor(std::chrono::seconds(30)));
    } catch (const std::exception& error) {
      Say(std::string("could not stop the wineserver: ") + error.what());
    }
  }

 private:
  std::string wineRun_, prefix_;
};

void MeasureWine(Results& results, const Settings& settings, BenchDesktop& desktop) {
  PlatformResults& platform = results.wine;
  platform.name = "wine";
  platform.programLabel = "QM47.exe (Wine)";
  platform.rounds = settings.rounds;
  if (!settings.wine) {
    platform.skipped = settings.wineLeftOut;
    platform.leftOutByChoice = true;
    return;
  }
  for (const auto& path : {settings.exe, settings.floorWin32, settings.floorWin32Buttons, settings.wineRun}) {
    if (!std::filesystem::exists(path)) {
      platform.skipped = path + " is not there";
      return;
    }
  }
  // Wine reaches its line by the pty's own path (wine-run --com1): one line
  // for all its runs, since a new mapping restarts the wineserver.
  device::Pty wineLine;
  const std::string prefix = std::filesystem::absolute(settings.winePrefix).string();
  desktop::ProcessOptions options;
  options.environment = desktop.Environment();
  // A wineserver kept between the runs, as a Windows session keeps its own.
  options.environment["QM47_WINESERVER_LINGER"] = "120";
  options.environment["QM47_WINEPREFIX"] = std::nullopt;
  options.captureErrorOutput = true;
  const auto underWine = [&](std::string name, std::string label, Role role, const std::string& exe) {
    Launch made =
        MakeLaunch(std::move(name), std::move(label), role,
                   {settings.wineRun, "--prefix", prefix, "--com1", wineLine.SlavePath(), exe}, options, kWineTimeout);
    made.processName = std::filesystem::path(exe).filename().string();
    return made;
  };
  const Launch program = underWine("QM47.exe", platform.programLabel, Role::Program, settings.exe);
  const Launch bareWindow = underWine(kWin32Floor, "floor: Win32 window (Wine)", Role::Floor, settings.floorWin32);
  const Launch buttons = WithTheFormsButtons(
      underWine(kWin32ButtonsFloor, "floor: USER32, the five buttons (Wine)", Role::Floor, settings.floorWin32Buttons));

  const WineServerStop stopAtEnd(settings.wineRun, prefix);
  const auto portForRun = [&]() -> device::Pty& { return wineLine; };
  try {
    Section(platform, "startup", [&] {
      platform.startup = CompareStartups({program, bareWindow, buttons}, {}, settings.rounds, desktop.Screen(),
                                         portForRun, kFirstWineTimeout);
    });
    Section(platform, "clicks", [&] {
      MeasureClicks(platform, settings, {program, buttons, bareWindow}, desktop.Screen(), portForRun,
                    wineLine.SlavePath());
    });
  } catch (const StopRequested&) {
    throw;
  } catch (const std::exception& error) {  // the Linux figures still stand
    platform.skipped = error.what();
    Say("Wine left out: " + platform.skipped);
  }
}

void AddFile(Results& results, const std::string& label, const std::string& path, bool windows) {
  if (!std::filesystem::exists(path)) return;
  FileFootprint file{label, path, FileSize(path), {}, {}};
  file.strippedSize = StrippedSize(path, windows ? "i686-w64-mingw32-strip" : "strip");
  if (windows) file.importedDlls = ImportedDlls(path, "i686-w64-mingw32-objdump");
  results.files.push_back(std::move(file));
}

int Run(const Settings& settings) {
  // The bench's COM1, in one private namespace for the whole run, made here
  // before any thread starts rather than by qm47-private-port around every
  // program the bench starts: that start would be timed with each start-up,
  // and would weigh far more on the few milliseconds of the bare-window
  // floor than on the program. The machine's real port is out of reach.
  private_port::EnterPrivatePortNamespace();
  private_port::PrivatePort privatePort;
  desktop::AdoptOrphans();
  NoteStopSignals();
  Results results;
  results.mode = settings.mode;
  {
    BenchDesktop desktop;
    results.home = desktop.Home();
    results.sessionBus.address = desktop.BusAddress();
    GiveThePeersAReturningUsersSettings(desktop.ConfigHome());
    ReachStage("desktop");
    MeasureLinux(results, settings, desktop, privatePort);
    ReachStage("wine");
    MeasureWine(results, settings, desktop);
    const BenchDesktop::Ending ending = desktop.Finish();
    results.sessionBus.startedOnDemand = ending.startedByTheBus;
    for (const auto& process : ending.leftRunning) results.leftRunning.push_back(process.name);
    if (!ending.leftRunning.empty())
      Say("found still running at the end, and stopped: " + desktop::Describe(ending.leftRunning));
  }
  ReachStage("report");
  ThrowIfStopRequested();

  AddFile(results, "qm47", settings.program, false);
  AddFile(results, "floor: Qt Widgets", settings.floorQtWidgets, false);
  AddFile(results, "floor: Xlib window", settings.floorXlib, false);
  AddFile(results, "QM47.exe", settings.exe, true);
  AddFile(results, "floor: Win32 window", settings.floorWin32, true);
  AddFile(results, "floor: USER32, the five buttons", settings.floorWin32Buttons, true);
  results.failures = MeasurementFailures(results);

  ThrowIfStopRequested();
  PrintTable(results, std::cout);
  std::filesystem::create_directories(std::filesystem::absolute(settings.out).parent_path());
  WriteJson(results, settings.out);
  std::cout << "\nwritten to " << settings.out << std::endl;
  ReachStage("written");
  ThrowIfStopRequested();
  return results.failures.empty() ? 0 : 1;
}

int Usage() {
  std::cerr
      << "usage: qm47-bench [--out FILE] [--program PATH] [--exe PATH] [--wine-prefix DIR] [--no-wine] [--smoke]\n"
         "  BENCH_QUICK=1 for fewer runs; --smoke: one round, a few clicks, no Wine\n";
  return 2;
}

}  // namespace
}  // namespace qm47::bench

int main(int argc, char** argv) {
  // wine-run makes its /dev without serial ports with this tree's
  // qm47-private-port, wherever the tree is.
  ::setenv("QM47_PRIVATE_PORT", QM47_PRIVATE_PORT_PROGRAM, /*overwrite=*/0);
  qm47::bench::Settings settings;
  if (const char* quick = std::getenv("BENCH_QUICK"); quick != nullptr && std::string_view(quick) == "1") {
    settings.mode = "quick";
    settings.rounds = 5;
    settings.blocks = 3;
    // Paced, enough to tell at the spread the bench sees; back to back, not
    // (that takes 5000 clicks), and its verdict may say so.
    settings.clicks = 200;
    settings.pacedClicks = 200;
    settings.burstClicks = 300;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--smoke") {
      settings.mode = "smoke";
      settings.rounds = 1;
      settings.blocks = 1;
      settings.clicks = 20;
      settings.pacedClicks = 10;
      settings.burstClicks = 100;
      settings.wine = false;
      settings.wineLeftOut = "left out (--smoke)";
      continue;
    }
    if (arg == "--no-wine") {
      settings.wine = false;
      settings.wineLeftOut = "left out (--no-wine)";
      continue;
    }
    if (i + 1 >= argc) return qm47::bench::Usage();
    if (arg == "--out") {
      settings.out = argv[++i];
    } else if (arg == "--program") {
      settings.program = argv[++i];
    } else if (arg == "--exe") {
      settings.exe = argv[++i];
    } else if (arg == "--wine-prefix") {
      settings.winePrefix = argv[++i];
    } else {
      return qm47::bench::Usage();
    }
  }
  try {
    return qm47::bench::Run(settings);
  } catch (const qm47::bench::StopRequested& stopped) {
    std::cerr << "qm47-bench: " << stopped.what() << "; everything it started is stopped\n";
    return qm47::bench::StopStatus(stopped.signal);
  } catch (const std::exception& error) {
    // A stop that came while it failed is still a stop.
    if (qm47::bench::StopWasRequested()) return qm47::bench::StopStatus(qm47::bench::StopSignalNumber());
    std::cerr << "qm47-bench: " << error.what() << '\n';
    return 1;
  }
}
