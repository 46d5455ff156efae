#pragma once
// A whole file read as it is, byte for byte.

#include <filesystem>
#include <optional>
#include <string>

namespace qm47::posix {

// What path holds, or nothing when it cannot be opened.
std::optional<std::string> FileText(const std::filesystem::path& path);

}  // namespace qm47::posix
