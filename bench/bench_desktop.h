#pragma once
// Where the bench runs every program, as a desktop session would, but of its
// own: a temporary folder that is the programs' HOME and XDG folders (so
// nothing is written into the user's home), an X server, and a session bus. Finish() stops all of it and then checks
// that nothing the bench started is still running.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process_sweep.h"
#include "session_bus.h"
#include "temporary_folder.h"
#include "x_session.h"
#include "xvfb.h"

namespace qm47::bench {

class BenchDesktop {
 public:
  // Throws std::runtime_error when a part of it does not come up.
  BenchDesktop();
  BenchDesktop(const BenchDesktop&) = delete;
  BenchDesktop& operator=(const BenchDesktop&) = delete;
  // What Finish() does, for a bench that leaves by an exception.
  ~BenchDesktop();

  const std::string& Display() const { return xvfb_->Display(); }
  desktop::XSession& Screen() { return *screen_; }
  const std::string& Home() const { return home_; }
  const std::string& BusAddress() const { return bus_->Address(); }
  // XDG_CONFIG_HOME of the programs.
  std::string ConfigHome() const { return home_ + "/.config"; }

  // The environment changes every program the bench starts runs with.
  std::map<std::string, std::optional<std::string>> Environment() const;

  struct Ending {
    std::vector<std::string> startedByTheBus;
    std::vector<desktop::StrayProcess> leftRunning;  // found by the final check, and then stopped
  };
  // Stops the bus and what it started, and the X server; then looks for
  // anything still running that descends from the bench or holds its folder
  // in its environment, stops it, and reports it; removes the folder.
  Ending Finish();

 private:
  const posix::TemporaryFolder temporaryFolder_{"qm47-bench"};
  std::string folder_, home_;
  std::unique_ptr<desktop::Xvfb> xvfb_;
  std::unique_ptr<desktop::XSession> screen_;
  std::unique_ptr<desktop::SessionBus> bus_;
  bool finished_ = false;
};

}  // namespace qm47::bench
