#pragma once
// The real program as a user meets it: on an X server of its own, with its
// COM1 a pty whose other end the test holds, in a private mount namespace.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display_relay.h"
#include "port_namespace.h"
#include "process.h"
#include "program_session.h"
#include "pty.h"
#include "x_session.h"
#include "xvfb.h"

namespace qm47::test {

inline constexpr std::string_view kMainWindowTitle = "QM47f1";
inline constexpr std::string_view kMessageBoxTitle = "qm47";  // the application's title
// Generous: only "it did not hang" is asserted with these.
inline constexpr auto kWindowTimeout = std::chrono::seconds(15);
inline constexpr auto kExitTimeout = std::chrono::seconds(5);

// How the program reaches its X server.
enum class DisplayPath {
  Direct,
  Relayed,  // through a DisplayRelay, so that its display can die in steps
};

struct SessionOptions {
  device::Pty::Slave slave = device::Pty::Slave::Usable;
  desktop::ScreenSize screen = desktop::kDefaultScreen;
  // Changes to the program's environment: a value sets, nullopt removes.
  std::map<std::string, std::optional<std::string>> environment;
  DisplayPath displayPath = DisplayPath::Direct;
  // A command that starts the program in turn, as `nohup` does: its words
  // go before the program's.
  std::vector<std::string> launcher{};
  // Keep the program's standard error for Program().ErrorOutput().
  bool captureErrorOutput = false;
};

class Qm47Session : public XProgramSession {
 public:
  // Starts the server and the program; the main window is shown on return.
  explicit Qm47Session(device::Pty::Slave slave = device::Pty::Slave::Usable);
  explicit Qm47Session(const SessionOptions& options);

  desktop::XSession& Screen() override { return *screen_; }
  device::Pty& Device() { return port_.Device(); }
  desktop::Process& Program() { return *program_; }
  desktop::XWindow MainWindow() const override { return mainWindow_; }

  void Click(const ButtonPlace& button) override;
  std::string BytesReceived() override;
  std::optional<desktop::XWindow> WaitForMessageBox(std::chrono::milliseconds timeout = kWindowTimeout) override;
  std::optional<int> WaitForExit() override;
  // None: the program draws no frame of its own, and with no window manager
  // nobody draws one.
  std::optional<desktop::WindowGeometry> OuterRectangle() override { return std::nullopt; }
  FrameThickness Frame() override { return kLinuxProgramFrame; }
  // Presses Return in the message box and waits until it is gone.
  void Dismiss(desktop::XWindow messageBox);

  // Runs `command` beside the program, seeing its /dev/ttyS0; the exit code.
  // Also once the program has ended: its mount namespace is kept by a
  // process of the session's own.
  int RunBeside(const std::vector<std::string>& command) { return port_.RunBeside(command); }

  // "name=content" for each file in the program's /run/lock, sorted.
  std::vector<std::string> LockFiles() { return port_.LockFiles(); }
  // Whether COM1's terminal is in exclusive mode (TIOCEXCL), as a
  // privileged opener finds it.
  bool PortInExclusiveMode() { return port_.PortInExclusiveMode(); }

  // The display goes away under the program, as when its X server dies.
  // Nothing may use the screen afterwards.
  void KillDisplay();
  // DisplayPath::Relayed only: the display dies in two steps, first the
  // program's writes fail while its reads wait (the test's own screen
  // stays), then its reads see the end.
  void RefuseDisplayWrites() { relay_->RefuseWrites(); }
  void HangUpDisplay() { relay_->HangUp(); }
  // DisplayRelay::DestroyWindow of the main window: the program is told
  // that it is destroyed, as a server going under a compositor tells it.
  // X's ids have 29 bits, whatever the width of Xlib's type for them.
  void TellMainWindowDestroyed() { relay_->DestroyWindow(static_cast<std::uint32_t>(mainWindow_)); }

 private:
  desktop::Xvfb xvfb_;
  std::unique_ptr<desktop::XSession> screen_;
  std::unique_ptr<DisplayRelay> relay_;
  PortNamespace port_;
  std::unique_ptr<desktop::Process> program_;
  desktop::XWindow mainWindow_ = 0;
};

// The Linux program, for the cases both builds share.
extern const SessionMaker kQm47Program;

}  // namespace qm47::test
