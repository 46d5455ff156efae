#include "click_series.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "stop_signals.h"
#include "unique_fd.h"

namespace qm47::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kByteTimeout = std::chrono::seconds(1);
// Before and after a series: long enough for any byte still on its way.
constexpr auto kQuiet = std::chrono::milliseconds(300);
// A burst that has not brought all its bytes is over once none has come for
// this long after the last click.
constexpr auto kBurstQuiet = std::chrono::seconds(2);
// Until its first byte a program may take much longer: Wine takes in every X
// event that is waiting before it dispatches the first click.
constexpr auto kBurstFirstByte = std::chrono::seconds(60);
constexpr std::size_t kClicksPerFlush = 32;
// Every wait of the bench is cut into slices this long, with a look for a
// stop between them.
constexpr auto kSlice = std::chrono::milliseconds(50);

double MillisecondsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::optional<std::uint8_t> NextByte(const device::Pty& port, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    ThrowIfStopRequested();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (const auto byte = port.ReadByte(std::clamp(left, std::chrono::milliseconds(0), kSlice))) return byte;
    if (Clock::now() >= deadline) return std::nullopt;
  }
}

void SleepUntil(Clock::time_point when) {
  for (;;) {
    ThrowIfStopRequested();
    const auto now = Clock::now();
    if (now >= when) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(when - now, kSlice));
  }
}

template <typename Send>
TimedSeries TimeEach(const device::Pty& port, std::size_t count, std::chrono::milliseconds spacing, Send send) {
  TimedSeries series;
  series.extra = DrainLine(port, kQuiet).size();
  series.milliseconds.reserve(count);
  Clock::time_point previous{};
  for (std::size_t i = 0; i < count; ++i) {
    if (spacing.count() > 0 && i > 0) SleepUntil(previous + spacing);
    const auto sent = send();
    previous = sent;
    if (NextByte(port, kByteTimeout)) {
      series.milliseconds.push_back(MillisecondsSince(sent));
    } else {
      ++series.lost;
    }
  }
  series.extra += DrainLine(port, kQuiet).size();
  return series;
}

}  // namespace

std::string DrainLine(const device::Pty& port, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string received;
  auto lastByte = Clock::now();
  for (;;) {
    ThrowIfStopRequested();
    if (const auto byte =
            port.ReadByte(std::min(quiet, std::chrono::duration_cast<std::chrono::milliseconds>(kSlice)))) {
      received += static_cast<char>(*byte);
      lastByte = Clock::now();
    } else if (Clock::now() - lastByte >= quiet) {
      return received;
    }
    if (Clock::now() >= deadline) {
      throw std::runtime_error("the line did not go quiet within " + std::to_string(limit.count()) + " ms (" +
                               std::to_string(received.size()) + " bytes came)");
    }
  }
}

TimedSeries ClickToByte(desktop::XSession& screen, const device::Pty& port, desktop::Point at, std::size_t count,
                        std::chrono::milliseconds spacing) {
  screen.MoveTo(at);
  screen.Sync();
  return TimeEach(port, count, spacing, [&] {
    screen.Press();
    screen.Release();
    // Taken before the flush: after it, the server and the program may
    // already have run on this CPU, and the clock would miss their work.
    const auto sent = Clock::now();
    screen.Flush();
    return sent;
  });
}

TimedSeries WriteToByte(const std::string& portPath, const device::Pty& port, std::size_t count) {
  const qm47::posix::UniqueFd fd(::open(portPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) throw std::system_error(errno, std::generic_category(), "open " + portPath);
  return TimeEach(port, count, std::chrono::milliseconds(0), [&] {
    const unsigned char byte = 'X';
    const auto sent = Clock::now();
    if (::write(fd.Get(), &byte, 1) != 1) throw std::system_error(errno, std::generic_category(), "write");
    return sent;
  });
}

BurstResult Burst(desktop::XSession& screen, const device::Pty& port, desktop::Point first, desktop::Point second,
                  std::string_view expected, std::size_t count) {
  BurstResult result;
  result.before = DrainLine(port, kQuiet).size();
  result.clicks = count;
  for (std::size_t i = 0; i < count; ++i) result.expected += expected[i % expected.size()];

  std::atomic<bool> allSent = false;
  std::atomic<Clock::time_point> allSentAt{};
  Clock::time_point lastByte{};
  std::string received;
  const auto started = Clock::now();
  std::thread reader([&] {
    while (!StopWasRequested()) {
      const auto byte = port.ReadByte(kSlice);
      if (byte) {
        lastByte = Clock::now();
        received += static_cast<char>(*byte);
        continue;
      }
      if (!allSent) continue;
      const auto now = Clock::now();
      if (received.empty() ? now - allSentAt.load() > kBurstFirstByte
                           : now - lastByte > (received.size() >= count ? kQuiet : kBurstQuiet))
        return;
    }
  });

  for (std::size_t i = 0; i < count && !StopWasRequested(); ++i) {
    screen.ClickAt(i % 2 == 0 ? first : second);
    if (i % kClicksPerFlush == kClicksPerFlush - 1) screen.Flush();
  }
  screen.Sync();
  allSentAt = Clock::now();
  allSent = true;
  result.injectSeconds = std::chrono::duration<double>(allSentAt.load() - started).count();
  ReachStage("burst-sent");
  reader.join();
  ThrowIfStopRequested();

  result.received = std::move(received);
  if (!result.received.empty()) result.deliverSeconds = std::chrono::duration<double>(lastByte - started).count();
  return result;
}

}  // namespace qm47::bench
