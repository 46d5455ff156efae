#pragma once
// A private X server for one test: Xvfb on a display number nobody else
// uses, with one screen of the given size and no window manager, ready when
// the constructor returns, stopped when it goes.

#include <memory>
#include <string>

#include "process.h"

namespace qm47::desktop {

struct ScreenSize {
  int width, height;
};
inline constexpr ScreenSize kDefaultScreen{1280, 1024};

class Xvfb {
 public:
  // Throws std::runtime_error (with Xvfb's own complaint) when it does not come up.
  explicit Xvfb(ScreenSize screen = kDefaultScreen);

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

  // Ends the server, as a display that goes away under its programs.
  void Stop() { server_->Stop(); }

 private:
  std::unique_ptr<Process> server_;
  std::string display_;
};

}  // namespace qm47::desktop
