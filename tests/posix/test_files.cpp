#include "test_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "file_text.h"

namespace qm47::test {

std::string PidLine(pid_t pid) {
  const std::string digits = std::to_string(pid);
  return std::string(digits.size() < 10 ? 10 - digits.size() : 0, ' ') + digits + "\n";
}

std::string FileContent(const std::filesystem::path& path) { return posix::FileText(path).value_or(""); }

void PutFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return {"missing"};
  std::vector<std::string> listing;
  for (const auto& entry : entries) {
    listing.push_back(entry.path().filename().string() + "=" + FileContent(entry.path()));
  }
  std::sort(listing.begin(), listing.end());
  return listing;
}

std::vector<int> DescriptorsOn(const std::string& path) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == path) found.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::size_t OpenDescriptorCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

bool HoldsFlock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string pidField = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("FLOCK") != std::string::npos && line.find(pidField) != std::string::npos) return true;
  }
  return false;
}

}  // namespace qm47::test
