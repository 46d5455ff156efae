#pragma once
// An open folder listing (opendir), closed when its owner goes, as
// UniqueFd closes a descriptor.

#include <dirent.h>

#include <memory>

namespace qm47::posix {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Empty, with errno set, when opendir failed.
using UniqueDir = std::unique_ptr<DIR, DirectoryCloser>;

inline UniqueDir OpenDirectory(const char* path) { return UniqueDir(::opendir(path)); }

}  // namespace qm47::posix
