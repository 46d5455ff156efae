#include "other_windows.h"

namespace qm47::bench {
namespace {

constexpr int kHelperWindowSize = 4;

}  // namespace

std::vector<std::string> WindowsAUserSees(const std::vector<desktop::OtherWindow>& others) {
  std::vector<std::string> seen;
  for (const auto& other : others) {
    if (!other.geometry) continue;
    if (other.geometry->width <= kHelperWindowSize && other.geometry->height <= kHelperWindowSize) continue;
    seen.push_back("'" + other.title + "' " + std::to_string(other.geometry->width) + "x" +
                   std::to_string(other.geometry->height));
  }
  return seen;
}

}  // namespace qm47::bench
