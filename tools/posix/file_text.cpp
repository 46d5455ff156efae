/*
 * Reads a file through its stream buffer into a string.
 */
#include "file_text.h"

#include <fstream>
#include <sstream>

namespace qm47::posix {

std::optional<std::string> FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  // An empty file sets failbit on text, yet the result is still an empty string.
  text << file.rdbuf();
  return text.str();
}

}  // namespace qm47::posix
