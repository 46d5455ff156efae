#include "click_series.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "stop_signals.h"
#include "unique_fd.h"

namespace qm47::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kByteTimeout = std::chrono::seconds(1);
// After a series: long enough for any byte still on its way.
constexpr auto kQuiet = std::chrono::milliseconds(300);
// A burst is over once no byte has come for this long after the last click.
constexpr auto kBurstQuiet = std::chrono::seconds(2);
// Until its first byte a program may take much longer: Wine takes in every X
// event that is waiting before it dispatches the first click.
constexpr auto kBurstFirstByte = std::chrono::seconds(60);
constexpr std::size_t kClicksPerFlush = 32;

double millisecondsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

template <typename Send>
TimedSeries timeEach(device::Pty& port, std::size_t count, Send send) {
  static_cast<void>(port.receiveAll(kQuiet));
  TimedSeries series;
  series.milliseconds.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    throwIfStopRequested();
    const auto sent = send();
    if (port.readByte(kByteTimeout))
      series.milliseconds.push_back(millisecondsSince(sent));
    else
      ++series.lost;
  }
  series.extra = port.receiveAll(kQuiet).size();
  return series;
}

}  // namespace

TimedSeries clickToByte(desktop::XSession& screen, device::Pty& port, desktop::Point at, std::size_t count) {
  screen.moveTo(at);
  screen.sync();
  return timeEach(port, count, [&] {
    screen.press();
    screen.release();
    // Taken before the flush: after it, the server and the program may
    // already have run on this CPU, and the clock would miss their work.
    const auto sent = Clock::now();
    screen.flush();
    return sent;
  });
}

TimedSeries writeToByte(const std::string& portPath, device::Pty& port, std::size_t count) {
  const qm47::winfile::posix::UniqueFd fd(::open(portPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) throw std::system_error(errno, std::generic_category(), "open " + portPath);
  return timeEach(port, count, [&] {
    const unsigned char byte = 'X';
    const auto sent = Clock::now();
    if (::write(fd.get(), &byte, 1) != 1) throw std::system_error(errno, std::generic_category(), "write");
    return sent;
  });
}

std::size_t BurstResult::count(char byte) const {
  std::size_t n = 0;
  for (const char c : received) n += c == byte ? 1U : 0U;
  return n;
}

std::size_t BurstResult::repeats() const {
  std::size_t n = 0;
  for (std::size_t i = 1; i < received.size(); ++i) n += received[i] == received[i - 1] ? 1U : 0U;
  return n;
}

std::size_t BurstResult::firstMismatch() const {
  std::size_t i = 0;
  while (i < received.size() && i < expected.size() && received[i] == expected[i]) ++i;
  return i;
}

BurstResult burst(desktop::XSession& screen, device::Pty& port, desktop::Point first, desktop::Point second,
                  std::string_view expected, std::size_t count) {
  throwIfStopRequested();
  static_cast<void>(port.receiveAll(kQuiet));
  BurstResult result;
  result.clicks = count;
  for (std::size_t i = 0; i < count; ++i) result.expected += expected[i % expected.size()];

  std::atomic<bool> allSent = false;
  std::atomic<Clock::time_point> allSentAt{};
  Clock::time_point lastByte{};
  std::string received;
  const auto started = Clock::now();
  std::thread reader([&] {
    for (;;) {
      const auto byte = port.readByte(std::chrono::milliseconds(100));
      if (byte) {
        lastByte = Clock::now();
        received += static_cast<char>(*byte);
        continue;
      }
      if (!allSent) continue;
      if (received.empty() ? Clock::now() - allSentAt.load() > kBurstFirstByte
                           : Clock::now() - lastByte > kBurstQuiet)
        return;
    }
  });

  for (std::size_t i = 0; i < count; ++i) {
    screen.clickAt(i % 2 == 0 ? first : second);
    if (i % kClicksPerFlush == kClicksPerFlush - 1) screen.flush();
  }
  screen.sync();
  allSentAt = Clock::now();
  allSent = true;
  result.injectSeconds = std::chrono::duration<double>(allSentAt.load() - started).count();
  reader.join();

  result.received = std::move(received);
  if (!result.received.empty()) result.deliverSeconds = std::chrono::duration<double>(lastByte - started).count();
  return result;
}

}  // namespace qm47::bench
