#include "started_program.h"

#include <poll.h>

#include <stdexcept>

#include "footprint.h"
#include "stop_signals.h"

namespace qm47::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kClickAgain = std::chrono::milliseconds(2);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

StartedProgram::StartedProgram(const Launch& launch, desktop::XSession& screen, device::Pty& port)
    : screen_(screen), port_(port) {
  static_cast<void>(port_.receiveAll(std::chrono::milliseconds(20)));
  screen_.watchMaps();

  const auto spawned = Clock::now();
  process_ = std::make_unique<desktop::Process>(launch.command, launch.options);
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
      nextClick = now + kClickAgain;
    }
    pollfd watched[] = {{screen_.fd(), POLLIN, 0}, {port_.masterFd(), POLLIN, 0}};
    static_cast<void>(::poll(watched, 2, 1));
    if ((watched[1].revents & POLLIN) != 0 && port_.readByte(std::chrono::milliseconds(0)) && mapped) {
      run_.ready = millisecondsBetween(spawned, Clock::now());
      break;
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
  process_->stop();
  static_cast<void>(port_.receiveAll(std::chrono::milliseconds(50)));
}

desktop::Point StartedProgram::onScreen(desktop::Point inWindow) const {
  const auto point = screen_.onScreen(window_, inWindow);
  if (!point) throw std::runtime_error("the program's window is gone");
  return *point;
}

}  // namespace qm47::bench
