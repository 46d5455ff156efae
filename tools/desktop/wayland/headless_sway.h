#pragma once
// A private Wayland desktop for one test: sway on a headless output of the
// given size, with no input devices but those its clients make, in a
// runtime folder of its own; ready when the constructor returns, stopped
// when it goes. sway refuses to run as root: a test run as root gives it
// the user nobody.

#include <chrono>
#include <memory>
#include <string>

#include "process.h"
#include "temporary_folder.h"
#include "xvfb.h"

namespace qm47::desktop {

class HeadlessSway {
 public:
  // Throws std::runtime_error (with sway's own complaint) when it does not come up.
  explicit HeadlessSway(ScreenSize screen = kDefaultScreen);
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;
  ~HeadlessSway();

  // For a client's WAYLAND_DISPLAY: the socket's whole path, so that the
  // client's XDG_RUNTIME_DIR may be its own.
  const std::string& Display() const { return display_; }

  // An IPC message (i3's protocol, as sway speaks it) and its answer, JSON
  // text: kGetTree, kRunCommand.
  static constexpr std::uint32_t kRunCommand = 0;
  static constexpr std::uint32_t kGetTree = 4;
  std::string Ask(std::uint32_t type, const std::string& payload = {});

  // The compositor goes away under its clients, killed by `signal`.
  void Kill(int signal);

 private:
  posix::TemporaryFolder runtimeFolder_;
  std::unique_ptr<Process> server_;
  std::string display_;
  std::string ipcSocket_;
};

}  // namespace qm47::desktop
