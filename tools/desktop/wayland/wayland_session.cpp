/*
 * Looks at a sway desktop and acts on it over two separate channels. Questions about windows, and
 * the focus and kill commands, go to the compositor through Ask and come back as JSON, which is
 * parsed afresh for each look. Clicks and keys go as text lines over a socket to a helper program,
 * and Tell waits for the answer to one line before it returns. Click joins the two: the tree gives
 * the window's position, the socket carries the click.
 */
#include "wayland_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "poll_until.h"
#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"

namespace qm47::desktop {
namespace {

constexpr auto kAnswerTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

WindowGeometry RectangleOf(const nlohmann::json& rect) {
  return {rect.at("x").get<int>(), rect.at("y").get<int>(), rect.at("width").get<int>(), rect.at("height").get<int>()};
}

// The window (a view: it has an app_id) named `title` under `node`.
const nlohmann::json* FindView(const nlohmann::json& node, std::string_view title) {
  // Depth first, tiled children before floating ones. The result points into the caller's tree,
  // which must outlive it. A container with the same name but no app_id is passed over, though its
  // children are still searched.
  if (node.contains("app_id") && node.value("name", std::string()) == title) return &node;
  for (const char* children : {"nodes", "floating_nodes"}) {
    if (!node.contains(children)) continue;
    for (const auto& child : node.at(children)) {
      if (const auto* found = FindView(child, title)) return found;
    }
  }
  return nullptr;
}

// sway's criteria quote their value with double quotes.
std::string TitleCriteria(std::string_view title) { return "[title=\"^" + std::string(title) + "$\"]"; }

std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  // Fixed once for the whole line, so a program that sends bytes slowly cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char byte = 0;
  while (true) {
    pollfd readable{fd, POLLIN, 0};
    if (posix::PollWithDeadline(readable, deadline) <= 0) throw std::runtime_error("qm47-wayland-input did not answer");
    // One byte at a time, so nothing after the newline is taken from the socket and lost to the
    // next call.
    const ssize_t got = posix::RetryOnInterrupt([&] { return ::read(fd, &byte, 1); });
    if (got <= 0) throw std::runtime_error("qm47-wayland-input ended: " + line);
    if (byte == '\n') return line;
    line += byte;
  }
}

}  // namespace

WaylandSession::WaylandSession(HeadlessSway& compositor) : compositor_(compositor) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  input_ = posix::UniqueFd(ends[0]);
  // This process's copy closes when the constructor returns. If it stayed open, a later ReadLine
  // could not see the program's exit as the end of the stream.
  const posix::UniqueFd programsEnd(ends[1]);
  ProcessOptions options;
  // A socket pair carries both directions, so one descriptor serves as the program's input and
  // output.
  options.passedDescriptors = {{programsEnd.Get(), kStandardInput}, {programsEnd.Get(), kStandardOutput}};
  options.environment = {{"WAYLAND_DISPLAY", compositor_.Display()}};
  options.captureErrorOutput = true;
  inputProgram_ = std::make_unique<Process>(std::vector<std::string>{QM47_WAYLAND_INPUT}, options);
  const std::string ready = ReadLine(input_.Get(), kAnswerTimeout);
  if (ready != "ready") throw std::runtime_error("qm47-wayland-input: " + ready + inputProgram_->ErrorOutput());
  // Read once, here: Click sends this width and height with each position.
  output_ = RectangleOf(nlohmann::json::parse(compositor_.Ask(HeadlessSway::kGetTree)).at("rect"));
}

WaylandSession::~WaylandSession() {
  input_.Reset();  // its standard input ends, and so does it
  if (inputProgram_) static_cast<void>(inputProgram_->WaitFor(std::chrono::seconds(2)));
}

std::optional<WindowGeometry> WaylandSession::WaitForWindowTitled(std::string_view title,
                                                                  std::chrono::milliseconds timeout) {
  return posix::PollUntil(timeout, kPollInterval, [&]() -> std::optional<WindowGeometry> {
    const auto tree = nlohmann::json::parse(compositor_.Ask(HeadlessSway::kGetTree));
    const auto* view = FindView(tree, title);
    if (view == nullptr) return std::nullopt;
    // A view's rectangle is its container's; its surface lies at window_rect within.
    const WindowGeometry container = RectangleOf(view->at("rect"));
    const WindowGeometry surface = RectangleOf(view->at("window_rect"));
    if (surface.width == 0 || surface.height == 0) return std::nullopt;  // not mapped yet
    // A container at (100, 50) with its surface at (2, 20) inside gives (102, 70); the size is the
    // surface's own.
    return WindowGeometry{container.x + surface.x, container.y + surface.y, surface.width, surface.height};
  });
}

bool WaylandSession::Focused(std::string_view title) {
  const auto tree = nlohmann::json::parse(compositor_.Ask(HeadlessSway::kGetTree));
  const auto* view = FindView(tree, title);
  return view != nullptr && view->value("focused", false);
}

bool WaylandSession::WaitUntilFocused(std::string_view title, std::chrono::milliseconds timeout) {
  return posix::PollUntil(timeout, kPollInterval, [&] { return Focused(title); });
}

void WaylandSession::Focus(std::string_view title) { Command(TitleCriteria(title) + " focus"); }

bool WaylandSession::WaitUntilNoWindow(std::string_view title, std::chrono::milliseconds timeout) {
  return posix::PollUntil(timeout, kPollInterval, [&] {
    // The parsed tree is a temporary that lasts until the comparison is done, so the pointer must
    // not be kept.
    return FindView(nlohmann::json::parse(compositor_.Ask(HeadlessSway::kGetTree)), title) == nullptr;
  });
}

void WaylandSession::Click(std::string_view title, int x, int y) {
  // Looked up anew for each click, since the window may have moved; the zero timeout means it must
  // already be there.
  const auto window = WaitForWindowTitled(title, std::chrono::milliseconds(0));
  if (!window) throw std::runtime_error("no window to click: " + std::string(title));
  // For a window at (102, 70) on a 1280 by 720 output, a click at (10, 5) is sent as "click 112 75
  // 1280 720".
  Tell("click " + std::to_string(window->x + x) + " " + std::to_string(window->y + y) + " " +
       std::to_string(output_.width) + " " + std::to_string(output_.height));
}

void WaylandSession::PressKey(std::string_view keysymName) { Tell("key " + std::string(keysymName)); }

void WaylandSession::RequestClose(std::string_view title) { Command(TitleCriteria(title) + " kill"); }

void WaylandSession::Tell(const std::string& line) {
  const std::string sent = line + "\n";
  // MSG_NOSIGNAL turns a write to an ended program into an error return, where SIGPIPE would end
  // the test.
  if (::send(input_.Get(), sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) {
    throw std::system_error(errno, std::generic_category(), "qm47-wayland-input");
  }
  const std::string answer = ReadLine(input_.Get(), kAnswerTimeout);
  if (answer != "done") throw std::runtime_error("qm47-wayland-input: " + answer);
}

void WaylandSession::Command(const std::string& command) {
  const auto answers = nlohmann::json::parse(compositor_.Ask(HeadlessSway::kRunCommand, command));
  // The reply is an array of results; one without a "success" field counts as refused.
  for (const auto& answer : answers) {
    if (!answer.value("success", false)) throw std::runtime_error("sway refused '" + command + "': " + answer.dump());
  }
}

}  // namespace qm47::desktop
