#pragma once
// Files and descriptors as the tests look at them.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qm47::test {

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What a UUCP lock file of pid holds: ten right-aligned digits and a newline.
std::string PidLine(pid_t pid);

std::string FileContent(const std::filesystem::path& path);
void PutFile(const std::filesystem::path& path, const std::string& content);

// "name=content" for each file in folder, sorted; "missing" when there is no folder.
std::vector<std::string> FolderListing(const std::filesystem::path& folder);

// This process's descriptors open on path.
std::vector<int> DescriptorsOn(const std::string& path);

// How many descriptors this process has open.
std::size_t OpenDescriptorCount();

// Whether process pid holds a flock(2) on anything.
bool HoldsFlock(pid_t pid);

}  // namespace qm47::test
