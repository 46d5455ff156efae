#include "footprint.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "file_text.h"
#include "unique_dir.h"

namespace qm47::bench {
namespace {

// The whole output of a shell command (it is given fixed tool names and our own paths).
std::optional<std::string> OutputOf(const std::string& command) {
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  return text;
}

std::string Quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Fields of /proc/PID/stat after the name, which may itself hold spaces and parentheses.
std::optional<pid_t> GroupOf(const std::string& statText) {
  const auto nameEnd = statText.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(statText.substr(nameEnd + 1));
  std::string state;
  long parent = 0, group = 0;
  if (!(fields >> state >> parent >> group)) return std::nullopt;
  return static_cast<pid_t>(group);
}

}  // namespace

std::optional<std::uint64_t> ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  }
  return std::nullopt;
}

std::vector<std::string> SharedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> names;
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string name = std::filesystem::path(line.substr(slash)).filename().string();
    if (name.find(".so") != std::string::npos) names.insert(name);
  }
  return {names.begin(), names.end()};
}

std::optional<pid_t> ProcessInGroup(pid_t group, const std::string& executableName) {
  const auto proc = posix::OpenDirectory("/proc");
  if (!proc) return std::nullopt;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto comm = posix::FileText("/proc/" + name + "/comm");
    const auto stat = posix::FileText("/proc/" + name + "/stat");
    if (!comm || !stat || comm->empty()) continue;
    const std::string command = comm->substr(0, comm->find('\n'));
    if (command.empty() || executableName.rfind(command, 0) != 0) continue;
    if (GroupOf(*stat) == group) return static_cast<pid_t>(std::stol(name));
  }
  return std::nullopt;
}

std::uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

std::optional<std::uint64_t> StrippedSize(const std::string& path, const std::string& stripTool) {
  char name[] = "/tmp/qm47-bench-stripped.XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  std::optional<std::uint64_t> size;
  if (OutputOf(stripTool + " -o " + Quoted(name) + " " + Quoted(path) + " 2>/dev/null && echo stripped") ==
      "stripped\n")
    size = FileSize(name);
  std::filesystem::remove(name);
  return size;
}

std::vector<std::string> ImportedDlls(const std::string& path, const std::string& objdumpTool) {
  const auto text = OutputOf(objdumpTool + " -p " + Quoted(path) + " 2>/dev/null");
  std::vector<std::string> dlls;
  if (!text) return dlls;
  std::istringstream lines(*text);
  std::string line;
  constexpr std::string_view kMarker = "DLL Name: ";
  while (std::getline(lines, line)) {
    const auto at = line.find(kMarker);
    if (at != std::string::npos) dlls.push_back(line.substr(at + kMarker.size()));
  }
  return dlls;
}

}  // namespace qm47::bench
