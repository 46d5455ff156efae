#include "qm47_session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "file_text.h"

namespace qm47::test {
namespace {

// The X server the test made, whatever the test itself was started with.
desktop::ProcessOptions ProgramEnvironment(const std::string& display, const SessionOptions& session) {
  desktop::ProcessOptions options;
  options.environment = session.environment;
  options.captureErrorOutput = session.captureErrorOutput;
  options.environment.insert_or_assign("DISPLAY", display);
  options.environment.insert_or_assign("QT_QPA_PLATFORM", "xcb");
  options.environment.insert_or_assign("WAYLAND_DISPLAY", std::nullopt);
  return options;
}

constexpr int kReadyFdInChild = 3;

// A process that only holds the private namespace, so that what the program
// leaves there can be looked at after it has ended. It says when its mounts
// are in place: only then may anything join it.
std::unique_ptr<desktop::Process> StartNamespaceKeeper(const std::string& device) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  const qm47::posix::UniqueFd readEnd(ends[0]);
  qm47::posix::UniqueFd writeEnd(ends[1]);
  desktop::ProcessOptions options;
  options.passedDescriptors = {{writeEnd.Get(), kReadyFdInChild}};
  auto keeper = std::make_unique<desktop::Process>(
      WithPrivatePort(device, {"sh", "-c", "echo ready >&3 && exec 3>&- && exec sleep infinity"}), options);
  writeEnd.Reset();
  pollfd ready{readEnd.Get(), POLLIN, 0};
  int polled = 0;
  do {
    polled = ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kWindowTimeout).count()));
  } while (polled < 0 && errno == EINTR);
  char answer[6] = {};
  if (polled != 1 || ::read(readEnd.Get(), answer, sizeof answer) != sizeof answer) {
    throw std::runtime_error("the private port's namespace did not come up");
  }
  return keeper;
}

}  // namespace

Qm47Session::Qm47Session(device::Pty::Slave slave) : Qm47Session(SessionOptions{slave, desktop::kDefaultScreen, {}}) {}

Qm47Session::Qm47Session(const SessionOptions& options)
    : xvfb_(options.screen),
      screen_(std::make_unique<desktop::XSession>(xvfb_.Display())),
      relay_(options.displayPath == DisplayPath::Relayed ? std::make_unique<DisplayRelay>(xvfb_.Display())
                                                         : nullptr),
      device_(options.slave) {
  namespaceKeeper_ = StartNamespaceKeeper(device_.SlavePath());
  std::vector<std::string> command = options.launcher;
  command.emplace_back(QM47_PROGRAM);
  program_ = std::make_unique<desktop::Process>(InPrivatePortOf(namespaceKeeper_->Pid(), command),
                                                ProgramEnvironment(relay_ ? relay_->Display() : xvfb_.Display(), options));
  const auto window = screen_->FindWindow(kMainWindowTitle, kWindowTimeout);
  if (!window) throw std::runtime_error("the main window did not appear");
  mainWindow_ = *window;
}

void Qm47Session::Click(const ButtonPlace& button) {
  SCOPED_TRACE(button.name);
  screen_->Click(mainWindow_, button.left + button.width / 2, button.top + button.height / 2);
}

std::string Qm47Session::BytesReceived() {
  return device_.ReceiveAll(kQuietPeriod);
}

std::optional<desktop::XWindow> Qm47Session::MessageBox(std::chrono::milliseconds timeout) {
  return screen_->FindWindow(kMessageBoxTitle, timeout);
}

const SessionMaker kQm47Program{"qm47", [](desktop::ScreenSize screen) -> std::unique_ptr<ProgramSession> {
                                  SessionOptions options;
                                  options.screen = screen;
                                  return std::make_unique<Qm47Session>(options);
                                }};

std::optional<int> Qm47Session::WaitForExit() {
  return program_->WaitFor(kExitTimeout);
}

void Qm47Session::Dismiss(desktop::XWindow messageBox) {
  screen_->PressKey(messageBox, "Return");
  if (!screen_->WaitUntilNoWindow(kMessageBoxTitle, kWindowTimeout))
    throw std::runtime_error("the message box did not go away on Return");
}

int Qm47Session::RunBeside(const std::vector<std::string>& command) {
  desktop::ProcessOptions quiet;
  quiet.captureErrorOutput = true;  // a refusal is an answer here, not news
  desktop::Process beside(InPrivatePortOf(namespaceKeeper_->Pid(), command), quiet);
  const auto exitCode = beside.WaitFor(kExitTimeout);
  if (!exitCode) throw std::runtime_error("the command beside the program did not finish");
  return *exitCode;
}

// The keeper's root is the namespace's view of the file system.
std::vector<std::string> Qm47Session::LockFiles() {
  const std::filesystem::path folder = "/proc/" + std::to_string(namespaceKeeper_->Pid()) + "/root/run/lock";
  std::vector<std::string> listing;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    listing.push_back(entry.path().filename().string() + "=" + posix::FileText(entry.path()).value_or(""));
  }
  std::sort(listing.begin(), listing.end());
  return listing;
}

bool Qm47Session::PortInExclusiveMode() {
  const posix::UniqueFd port(
      ::open(device_.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port) {
    if (errno == EBUSY) return true;  // refused by that very mode: the test does not run as root
    throw std::system_error(errno, std::generic_category(), "opening the port beside the program");
  }
  int exclusive = 0;
  if (::ioctl(port.Get(), TIOCGEXCL, &exclusive) != 0) throw std::system_error(errno, std::generic_category(), "TIOCGEXCL");
  return exclusive != 0;
}

void Qm47Session::KillDisplay() {
  screen_.reset();  // Xlib ends its process when a connection it uses breaks
  xvfb_.Stop();
}

}  // namespace qm47::test
