#include "headless_sway.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "poll_until.h"
#include "retry_on_interrupt.h"
#include "unique_fd.h"

namespace qm47::desktop {
namespace {

constexpr uid_t kNobody = 65534;
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr char kIpcMagic[] = {'i', '3', '-', 'i', 'p', 'c'};

// Floating windows, as on most desktops, and no borders, so that a window's
// rectangle in the tree is its surface. No Xwayland: the program is to find
// only Wayland. The pointer's place gives no focus: only clicks and new
// windows do.
std::string Config(ScreenSize screen) {
  return "xwayland disable\n"
         "output HEADLESS-1 resolution " +
         std::to_string(screen.width) + "x" + std::to_string(screen.height) +
         "\n"
         "default_border none\n"
         "default_floating_border none\n"
         "for_window [app_id=\".*\"] floating enable\n"
         "focus_follows_mouse no\n";
}

// The first entry of `folder` whose name starts with `prefix` and does not
// end with `notEnding`; empty when there is none yet.
std::string EntryStarting(const std::filesystem::path& folder, const std::string& prefix,
                          const std::string& notEnding) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool excluded = name.size() >= notEnding.size() &&
                          name.compare(name.size() - notEnding.size(), notEnding.size(), notEnding) == 0;
    if (name.rfind(prefix, 0) == 0 && !excluded) return entry.path().string();
  }
  return {};
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n =
        posix::RetryOnInterrupt([&] { return ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
    if (n <= 0) throw std::system_error(errno, std::generic_category(), "sway IPC send");
    sent += static_cast<std::size_t>(n);
  }
}

std::string ReceiveExactly(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = posix::RetryOnInterrupt([&] { return ::recv(fd, bytes.data() + got, size - got, 0); });
    if (n <= 0) throw std::runtime_error("sway IPC: the compositor hung up");
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace

HeadlessSway::HeadlessSway(ScreenSize screen) : runtimeFolder_("qm47-sway") {
  const auto& folder = runtimeFolder_.Path();
  const std::string config = (folder / "config").string();
  std::ofstream(config) << Config(screen);
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    if (::chown(folder.c_str(), kNobody, kNobody) != 0) {
      throw std::system_error(errno, std::generic_category(), "giving sway's runtime folder to nobody");
    }
  }

  ProcessOptions options;
  options.captureErrorOutput = true;  // wlroots names every missing DRM device
  options.environment = {{"XDG_RUNTIME_DIR", folder.string()},
                         {"HOME", folder.string()},
                         {"WLR_BACKENDS", "headless"},
                         {"WLR_LIBINPUT_NO_DEVICES", "1"},
                         {"WLR_RENDERER", "pixman"},
                         {"WLR_HEADLESS_OUTPUTS", "1"},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"WAYLAND_SOCKET", std::nullopt},
                         {"SWAYSOCK", std::nullopt},
                         {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
  std::vector<std::string> command;
  if (asRoot) command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  command.insert(command.end(), {"sway", "--config", config});
  server_ = std::make_unique<Process>(command, options);

  const bool up = posix::PollUntil(kStartTimeout, kPollInterval, [&] {
    if (!server_->Running()) return true;
    display_ = EntryStarting(folder, "wayland-", ".lock");
    ipcSocket_ = EntryStarting(folder, "sway-ipc.", ".lock");
    return !display_.empty() && !ipcSocket_.empty();
  });
  if (!up || !server_->Running()) {
    throw std::runtime_error("sway did not come up: " + server_->ErrorOutput());
  }
  // Its sockets exist a moment before it answers on them.
  const bool answering = posix::PollUntil(kStartTimeout, kPollInterval, [&] {
    try {
      return !Ask(kGetTree).empty();
    } catch (const std::exception&) {
      return false;
    }
  });
  if (!answering) throw std::runtime_error("sway does not answer on its IPC socket: " + server_->ErrorOutput());
}

HeadlessSway::~HeadlessSway() { server_.reset(); }

std::string HeadlessSway::Ask(std::uint32_t type, const std::string& payload) {
  const posix::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) throw std::system_error(errno, std::generic_category(), "sway IPC socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (ipcSocket_.size() >= sizeof address.sun_path) throw std::length_error("sway IPC socket path too long");
  std::memcpy(address.sun_path, ipcSocket_.data(), ipcSocket_.size());
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::system_error(errno, std::generic_category(), "sway IPC connect");
  }
  std::string message(kIpcMagic, sizeof kIpcMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message.append(reinterpret_cast<const char*>(&type), sizeof type);
  message += payload;
  SendAll(socket.Get(), message);
  const std::string header = ReceiveExactly(socket.Get(), sizeof kIpcMagic + 2 * sizeof(std::uint32_t));
  std::uint32_t answerLength = 0;
  std::memcpy(&answerLength, header.data() + sizeof kIpcMagic, sizeof answerLength);
  return ReceiveExactly(socket.Get(), answerLength);
}

void HeadlessSway::Kill(int signal) {
  if (::kill(server_->Pid(), signal) != 0) throw std::system_error(errno, std::generic_category(), "killing sway");
  static_cast<void>(server_->WaitFor(kStartTimeout));
}

}  // namespace qm47::desktop
