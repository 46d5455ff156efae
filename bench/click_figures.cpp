#include "click_figures.h"

#include <algorithm>

namespace qm47::bench {

std::size_t BurstResult::Count(char byte) const {
  return static_cast<std::size_t>(std::count(received.begin(), received.end(), byte));
}

std::size_t BurstResult::Repeats() const {
  std::size_t n = 0;
  for (std::size_t i = 1; i < received.size(); ++i) n += received[i] == received[i - 1] ? 1U : 0U;
  return n;
}

std::size_t BurstResult::FirstMismatch() const {
  std::size_t i = 0;
  while (i < received.size() && i < expected.size() && received[i] == expected[i]) ++i;
  return i;
}

}  // namespace qm47::bench
