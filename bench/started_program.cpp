#include "started_program.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "click_series.h"
#include "file_text.h"
#include "footprint.h"
#include "process_sweep.h"
#include "stop_signals.h"

namespace qm47::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kClickAgain = std::chrono::milliseconds(2);
constexpr auto kQuietBeforeStart = std::chrono::milliseconds(20);
constexpr auto kQuietAfterEnd = std::chrono::milliseconds(100);
// The clicks of a slow start may still be on their way.
constexpr auto kQuietAfterSettle = std::chrono::milliseconds(300);
// A stopped program's own process (under Wine, not the one the bench
// spawned) goes within this.
constexpr auto kGone = std::chrono::seconds(10);
constexpr int kHelperWindowSize = 4;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Gone, or a zombie: the bench adopts orphans, and reaps them here.
bool gone(pid_t pid) {
  desktop::reapEndedChildren();
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string text = posix::fileText("/proc/" + std::to_string(pid) + "/stat").value_or("");
  const auto nameEnd = text.rfind(')');
  return nameEnd == std::string::npos || text.compare(nameEnd, 3, ") Z") == 0;
}

}  // namespace

StartedProgram::StartedProgram(const Launch& launch, desktop::XSession& screen, device::Pty& port)
    : screen_(screen), port_(port), label_(launch.label), title_(launch.title), titleMatch_(launch.titleMatch) {
  if (const std::string before = drainLine(port_, kQuietBeforeStart); !before.empty())
    throw std::runtime_error(launch.label + ": the line brought " + std::to_string(before.size()) +
                             " bytes before the program started: not its own");
  screen_.watchMaps();
  throwIfStopRequested();

  const auto spawned = Clock::now();
  process_ = std::make_unique<desktop::Process>(launch.command, launch.options);
  reachStage("startup-" + launch.name);
  const auto deadline = spawned + launch.timeout;
  bool mapped = false;
  desktop::Point openConnection{}, sendX{};
  auto nextClick = spawned;
  for (;;) {
    throwIfStopRequested();
    const auto now = Clock::now();
    if (now > deadline || !process_->running())
      throw std::runtime_error(launch.label + (mapped ? " took no click" : " showed no window") + " within " +
                               std::to_string(launch.timeout.count()) + " ms" +
                               (process_->running() ? "" : " (it ended)") + "; its stderr:\n" +
                               process_->errorOutput());
    if (!mapped) {
      if (const auto window = screen_.mappedWindow(launch.title, launch.titleMatch)) {
        run_.mapped = millisecondsBetween(spawned, Clock::now());
        mapped = true;
        window_ = *window;
        if (!launch.answersClicks) break;
        openConnection = onScreen(kOpenConnection);
        sendX = onScreen(kSendX);
      }
    }
    if (mapped && now >= nextClick) {
      screen_.clickAt(openConnection);
      screen_.clickAt(sendX);
      screen_.flush();
      bytesAllowed_ += launch.bytesPerProbe;
      nextClick = now + kClickAgain;
    }
    pollfd watched[] = {{screen_.fd(), POLLIN, 0}, {port_.masterFd(), POLLIN, 0}};
    static_cast<void>(::poll(watched, 2, 1));
    if ((watched[1].revents & POLLIN) != 0 && port_.readByte(std::chrono::milliseconds(0))) {
      ++bytesCame_;
      if (mapped) {
        run_.ready = millisecondsBetween(spawned, Clock::now());
        break;
      }
    }
  }

  if (launch.processName.empty()) {
    programPid_ = process_->pid();
  } else {
    const auto found = processInGroup(process_->pid(), launch.processName);
    if (!found) throw std::runtime_error(launch.label + ": no process named " + launch.processName + " in its group");
    programPid_ = *found;
  }
  if (const auto kilobytes = residentKilobytes(programPid_)) run_.residentKilobytes = static_cast<double>(*kilobytes);
}

StartedProgram::~StartedProgram() {
  if (ended_) return;
  ended_ = true;
  process_->stop();
}

void StartedProgram::end() {
  if (ended_) return;
  ended_ = true;
  process_->stop();
  const auto deadline = Clock::now() + kGone;
  while (programPid_ > 0 && !gone(programPid_)) {
    throwIfStopRequested();
    if (Clock::now() > deadline)
      throw std::runtime_error(label_ + ": its process " + std::to_string(programPid_) + " was still there " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kGone).count()) +
                               " s after it was stopped");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  checkTheLine(kQuietAfterEnd);
}

void StartedProgram::settle() {
  checkTheLine(kQuietAfterSettle);
  bytesCame_ = bytesAllowed_ = 0;
}

void StartedProgram::checkTheLine(std::chrono::milliseconds quiet) {
  bytesCame_ += drainLine(port_, quiet).size();
  if (bytesCame_ > bytesAllowed_)
    throw std::runtime_error(label_ + ": the line brought " + std::to_string(bytesCame_) +
                             " bytes for clicks that ask for at most " + std::to_string(bytesAllowed_) +
                             ": bytes it did not send");
}

std::vector<std::string> StartedProgram::otherWindowsWithin(std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  while (Clock::now() < until) {
    throwIfStopRequested();
    static_cast<void>(screen_.mappedWindow(title_, titleMatch_));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  static_cast<void>(screen_.mappedWindow(title_, titleMatch_));
  std::vector<std::string> seen;
  for (const auto& other : screen_.otherWindowsMapped()) {
    // Toolkits map helper windows of a pixel or so (Wine's input method
    // and desktop windows): nothing a user sees.
    if (other.geometry && other.geometry->width <= kHelperWindowSize && other.geometry->height <= kHelperWindowSize)
      continue;
    seen.push_back("'" + other.title + "' " +
                   (other.geometry ? std::to_string(other.geometry->width) + "x" + std::to_string(other.geometry->height)
                                   : std::string("(gone)")));
  }
  return seen;
}

desktop::Point StartedProgram::onScreen(desktop::Point inWindow) const {
  const auto point = screen_.onScreen(window_, inWindow);
  if (!point) throw std::runtime_error("the program's window is gone");
  return *point;
}

}  // namespace qm47::bench
