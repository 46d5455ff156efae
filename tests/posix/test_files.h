#pragma once
// Files and descriptors as the tests look at them.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temporary_folder.h"

namespace qm47::test {

// What a UUCP lock file of pid holds: ten right-aligned digits and a newline.
std::string PidLine(pid_t pid);

// What path holds; nothing when there is no such file (posix::FileText).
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
