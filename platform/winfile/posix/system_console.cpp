#include "system_console.h"

#include <sys/sysmacros.h>

#include <fstream>
#include <string>

namespace qm47::winfile::posix {

bool IsSystemConsole(dev_t device, const std::filesystem::path& consoles) {
  const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::ifstream list(consoles);
  std::string line;
  while (std::getline(list, line)) {
    // The number is the last field; the flags before it may hold spaces.
    const auto last = line.find_last_of(' ');
    if (last != std::string::npos && line.substr(last + 1) == number) return true;
  }
  return false;
}

}  // namespace qm47::winfile::posix
