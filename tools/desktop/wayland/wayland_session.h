#pragma once
// Hands and eyes on a headless sway desktop (headless_sway.h), for a test:
// finds windows by title in sway's tree, clicks and types through a pointer
// and a keyboard of the test's own (qm47-wayland-input), kept in the seat
// from before the first client starts until the session ends, moves the
// keyboard focus, and asks windows to close as a close box does.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "headless_sway.h"
#include "process.h"
#include "unique_fd.h"
#include "x_session.h"

namespace qm47::desktop {

class WaylandSession {
 public:
  // Throws std::runtime_error when the input devices cannot join the seat.
  explicit WaylandSession(HeadlessSway& compositor);
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;
  ~WaylandSession();

  // The surface of the first window titled exactly `title`, on the output,
  // waiting for it up to the timeout. Wayland tells a client nothing of
  // where its windows are: only the compositor knows.
  std::optional<WindowGeometry> WaitForWindowTitled(std::string_view title, std::chrono::milliseconds timeout);
  // Once the compositor has given the window titled `title` the keyboard
  // focus; false if it has not within the timeout.
  bool WaitUntilFocused(std::string_view title, std::chrono::milliseconds timeout);
  // True once no window is titled `title` (within the timeout).
  bool WaitUntilNoWindow(std::string_view title, std::chrono::milliseconds timeout);
  // The output the windows are on.
  WindowGeometry Output() const { return output_; }

  // A left click at (x, y) relative to the window's top-left corner.
  void Click(std::string_view title, int x, int y);
  // Whether the window titled `title` has the keyboard focus.
  bool Focused(std::string_view title);
  // Asks the compositor to give it the focus. Its client takes a moment to
  // take it, which it does not say when it has done.
  void Focus(std::string_view title);
  // Presses and releases the key (an X keysym name: "Return", "space") in
  // the window that has the keyboard focus.
  void PressKey(std::string_view keysymName);
  // What a close box does: xdg_toplevel.close, which the program may answer
  // as it likes.
  void RequestClose(std::string_view title);

 private:
  void Tell(const std::string& line);
  void Command(const std::string& command);

  HeadlessSway& compositor_;
  posix::UniqueFd input_;  // the input program's standard input and output
  std::unique_ptr<Process> inputProgram_;
  WindowGeometry output_{};
};

}  // namespace qm47::desktop
