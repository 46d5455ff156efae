#include "bench_desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "stop_signals.h"

namespace qm47::bench {
namespace {

void MakeFolders(const std::string& home) {
  for (const char* under : {"/.config", "/.cache", "/.local/share", "/.local/state"})
    std::filesystem::create_directories(home + under);
  // Private to its user, as the runtime folder must be (the accessibility
  // bus and dconf put their sockets and files there).
  std::filesystem::create_directories(home + "/.run");
  if (::chmod((home + "/.run").c_str(), 0700) != 0)
    throw std::system_error(errno, std::generic_category(), "chmod " + home + "/.run");
}

}  // namespace

BenchDesktop::BenchDesktop() : folder_(temporaryFolder_.Path().string()), home_(folder_ + "/home") {
  RemoveOnStop(folder_);
  MakeFolders(home_);
  xvfb_ = std::make_unique<desktop::Xvfb>();
  screen_ = std::make_unique<desktop::XSession>(xvfb_->Display());
  bus_ = std::make_unique<desktop::SessionBus>(folder_, Environment());
}

BenchDesktop::~BenchDesktop() {
  try {
    Finish();
  } catch (const std::exception&) {  // the bench is leaving by an exception already
  }
}

std::map<std::string, std::optional<std::string>> BenchDesktop::Environment() const {
  std::map<std::string, std::optional<std::string>> changes = {
      {"DISPLAY", xvfb_->Display()},
      {"WAYLAND_DISPLAY", std::nullopt},
      // No session manager to register with: a desktop's would remember the programs.
      {"SESSION_MANAGER", std::nullopt},
      {"HOME", home_},
      {"XDG_CONFIG_HOME", home_ + "/.config"},
      {"XDG_CACHE_HOME", home_ + "/.cache"},
      {"XDG_DATA_HOME", home_ + "/.local/share"},
      {"XDG_STATE_HOME", home_ + "/.local/state"},
      {"XDG_RUNTIME_DIR", home_ + "/.run"},
  };
  if (bus_) changes["DBUS_SESSION_BUS_ADDRESS"] = bus_->Address();
  return changes;
}

BenchDesktop::Ending BenchDesktop::Finish() {
  if (finished_) return {};
  finished_ = true;
  ReachStage("finish");
  Ending ending;
  ending.startedByTheBus = bus_->Stop();
  screen_.reset();
  xvfb_.reset();
  desktop::ReapEndedChildren();
  auto left = desktop::Descendants();
  for (auto& holder : desktop::ProcessesWithEnvironment({folder_})) {
    bool known = false;
    for (const auto& process : left) known = known || process.pid == holder.pid;
    if (!known) left.push_back(std::move(holder));
  }
  ending.leftRunning = left;
  const auto stubborn = desktop::StopProcesses(left);
  desktop::ReapEndedChildren();
  std::filesystem::remove_all(folder_);
  RemoveOnStop("");
  if (!stubborn.empty())
    throw std::runtime_error("these would not stop, even with SIGKILL: " + desktop::Describe(stubborn));
  return ending;
}

}  // namespace qm47::bench
