#pragma once
// What a series of clicks and a burst measured: plain figures, apart from
// the pty and the X session that measure them (click_series.h), so that
// whatever only reads them needs neither.

#include <cstddef>
#include <string>
#include <vector>

namespace qm47::bench {

struct TimedSeries {
  std::vector<double> milliseconds;  // one per byte that came
  std::size_t lost = 0;              // clicks or writes no byte came for within a second
  std::size_t extra = 0;             // bytes beyond one per click, before, during or after the series
  bool Clean() const { return lost == 0 && extra == 0; }
};

struct BurstResult {
  std::size_t clicks = 0;
  std::string expected, received;
  std::size_t before = 0;     // bytes on the line before the first click: not this burst's
  double injectSeconds = 0;   // from the first click sent to the server having taken the last
  double deliverSeconds = 0;  // from the first click sent to the last byte read

  std::size_t Count(char byte) const;
  // Places where a byte follows the same byte: a doubled one, or the one between them lost.
  std::size_t Repeats() const;
  // The index of the first byte that differs from the expected sequence, or its length when none does.
  std::size_t FirstMismatch() const;
  bool Exact() const { return before == 0 && received == expected; }
  double ClicksPerSecond() const { return deliverSeconds > 0 ? static_cast<double>(clicks) / deliverSeconds : 0; }
};

}  // namespace qm47::bench
