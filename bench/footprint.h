#pragma once
// What a program costs to keep: memory, disk, and the libraries it brings.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm47::bench {

// VmRSS from /proc/PID/status.
std::optional<std::uint64_t> ResidentKilobytes(pid_t pid);

// The file names of the shared objects mapped into the process
// (/proc/PID/maps), each once, sorted.
std::vector<std::string> SharedLibraries(pid_t pid);

// A process of the group `group` whose name (comm) is the start of
// `executableName`: how a Windows program is found among Wine's processes.
std::optional<pid_t> ProcessInGroup(pid_t group, const std::string& executableName);

std::uint64_t FileSize(const std::string& path);
// The size once symbols and debug information are stripped (`strip` on a copy).
std::optional<std::uint64_t> StrippedSize(const std::string& path, const std::string& stripTool);

// The DLLs a PE executable imports, from `objdumpTool -p`.
std::vector<std::string> ImportedDlls(const std::string& path, const std::string& objdumpTool);

}  // namespace qm47::bench
