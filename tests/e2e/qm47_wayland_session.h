#pragma once
// The real program as a user of a Wayland desktop meets it: natively on a
// headless sway of its own (Qt's wayland plugin, no X anywhere), with its
// COM1 a pty whose other end the test holds, in a private mount namespace.

#include <memory>
#include <optional>
#include <string>

#include "headless_sway.h"
#include "port_namespace.h"
#include "process.h"
#include "program_session.h"
#include "pty.h"
#include "temporary_folder.h"
#include "wayland_session.h"

namespace qm47::test {

class Qm47WaylandSession : public ProgramSession {
 public:
  // Starts the compositor, the test's input devices in its seat, and the
  // program; the main window is shown on return.
  explicit Qm47WaylandSession(device::Pty::Slave slave = device::Pty::Slave::Usable);

  desktop::WaylandSession& Desktop() { return *desktop_; }
  device::Pty& Device() { return port_.Device(); }
  desktop::Process& Program() { return *program_; }

  void Click(const ButtonPlace& button) override;
  void PressKey(const char* keysym) override;
  void RequestClose() override;
  std::string BytesReceived() override;
  bool MessageBoxUp(std::chrono::milliseconds timeout) override;
  std::optional<int> WaitForExit() override;
  // None: the compositor draws the frame, and places the window.
  std::optional<desktop::WindowGeometry> OuterRectangle() override { return std::nullopt; }
  desktop::WindowGeometry ShownScreen() override;
  std::optional<desktop::WindowGeometry> ClientArea() override;
  FrameThickness Frame() override { return kLinuxProgramFrame; }

  std::vector<std::string> LockFiles() { return port_.LockFiles(); }
  bool PortInExclusiveMode() { return port_.PortInExclusiveMode(); }

  // The compositor goes away under the program, killed by `signal`.
  // Nothing may use the desktop afterwards.
  void KillCompositor(int signal);

 private:
  std::unique_ptr<desktop::HeadlessSway> compositor_;
  std::unique_ptr<desktop::WaylandSession> desktop_;
  PortNamespace port_;
  posix::TemporaryFolder runtimeFolder_;  // the program's own XDG_RUNTIME_DIR
  std::unique_ptr<desktop::Process> program_;
};

// The Linux program on Wayland, for the cases every desktop shares.
extern const SessionMaker kQm47OnWayland;

}  // namespace qm47::test
