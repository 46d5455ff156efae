#include "started_program.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <stdexcept>

#include "click_series.h"
#include "file_text.h"
#include "footprint.h"
#include "other_windows.h"
#include "poll_until.h"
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
constexpr auto kLookAgain = std::chrono::milliseconds(20);

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Gone, or a zombie: the bench adopts orphans, and reaps them here.
bool Gone(pid_t pid) {
  desktop::ReapEndedChildren();
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string text = posix::FileText("/proc/" + std::to_string(pid) + "/stat").value_or("");
  const auto nameEnd = text.rfind(')');
  return nameEnd == std::string::npos || text.compare(nameEnd, 3, ") Z") == 0;
}

}  // namespace

StartedProgram::StartedProgram(const Launch& launch, desktop::XSession& screen, device::Pty& port)
    : screen_(screen), port_(port), label_(launch.label), title_(launch.title), titleMatch_(launch.titleMatch) {
  if (const std::string before = DrainLine(port_, kQuietBeforeStart); !before.empty()) {
    throw std::runtime_error(launch.label + ": the line brought " + std::to_string(before.size()) +
                             " bytes before the program started: not its own");
  }
  screen_.WatchMaps();
  ThrowIfStopRequested();

  const auto spawned = Clock::now();
  process_ = std::make_unique<desktop::Process>(launch.command, launch.options);
  ReachStage("startup-" + launch.name);
  const auto deadline = spawned + launch.timeout;
  bool mapped = false;
  desktop::Point openConnection{}, sendX{};
  auto nextClick = spawned;
  for (;;) {
    ThrowIfStopRequested();
    const auto now = Clock::now();
    if (now > deadline || !process_->Running()) {
      throw std::runtime_error(launch.label + (mapped ? " took no click" : " showed no window") + " within " +
                               std::to_string(launch.timeout.count()) + " ms" +
                               (process_->Running() ? "" : " (it ended)") + "; its stderr:\n" +
                               process_->ErrorOutput());
    }
    if (!mapped) {
      if (const auto window = screen_.MappedWindow(launch.title, launch.titleMatch)) {
        run_.mapped = MillisecondsBetween(spawned, Clock::now());
        mapped = true;
        window_ = *window;
        if (!launch.answersClicks) break;
        openConnection = OnScreen(kOpenConnection);
        sendX = OnScreen(kSendX);
      }
    }
    if (mapped && now >= nextClick) {
      screen_.ClickAt(openConnection);
      screen_.ClickAt(sendX);
      screen_.Flush();
      bytesAllowed_ += launch.bytesPerProbe;
      nextClick = now + kClickAgain;
    }
    pollfd watched[] = {{screen_.Fd(), POLLIN, 0}, {port_.MasterFd(), POLLIN, 0}};
    static_cast<void>(::poll(watched, 2, 1));
    if ((watched[1].revents & POLLIN) != 0 && port_.ReadByte(std::chrono::milliseconds(0))) {
      ++bytesCame_;
      if (mapped) {
        run_.ready = MillisecondsBetween(spawned, Clock::now());
        break;
      }
    }
  }

  if (launch.processName.empty()) {
    programPid_ = process_->Pid();
  } else {
    const auto found = ProcessInGroup(process_->Pid(), launch.processName);
    if (!found) throw std::runtime_error(launch.label + ": no process named " + launch.processName + " in its group");
    programPid_ = *found;
  }
  if (const auto kilobytes = ResidentKilobytes(programPid_)) run_.residentKilobytes = static_cast<double>(*kilobytes);
}

StartedProgram::~StartedProgram() {
  if (ended_) return;
  ended_ = true;
  process_->Stop();
}

void StartedProgram::End() {
  if (ended_) return;
  ended_ = true;
  process_->Stop();
  const bool gone = posix::PollUntil(kGone, kLookAgain, [&] {
    ThrowIfStopRequested();
    return programPid_ <= 0 || Gone(programPid_);
  });
  if (!gone) {
    throw std::runtime_error(label_ + ": its process " + std::to_string(programPid_) + " was still there " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kGone).count()) +
                             " s after it was stopped");
  }
  CheckTheLine(kQuietAfterEnd);
}

void StartedProgram::Settle() {
  CheckTheLine(kQuietAfterSettle);
  bytesCame_ = bytesAllowed_ = 0;
}

void StartedProgram::CheckTheLine(std::chrono::milliseconds quiet) {
  bytesCame_ += DrainLine(port_, quiet).size();
  if (bytesCame_ > bytesAllowed_) {
    throw std::runtime_error(label_ + ": the line brought " + std::to_string(bytesCame_) +
                             " bytes for clicks that ask for at most " + std::to_string(bytesAllowed_) +
                             ": bytes it did not send");
  }
}

std::vector<std::string> StartedProgram::OtherWindowsWithin(std::chrono::milliseconds time) {
  // Watched for the whole time: no answer ends it early.
  static_cast<void>(posix::PollUntil(time, kLookAgain, [&] {
    ThrowIfStopRequested();
    static_cast<void>(screen_.MappedWindow(title_, titleMatch_));
    return false;
  }));
  return WindowsAUserSees(screen_.OtherWindowsMapped());
}

desktop::Point StartedProgram::OnScreen(desktop::Point inWindow) const {
  const auto point = screen_.OnScreen(window_, inWindow);
  if (!point) throw std::runtime_error("the program's window is gone");
  return *point;
}

}  // namespace qm47::bench
