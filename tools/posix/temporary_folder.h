#pragma once
// A folder of its own under $TMPDIR, removed with everything in it.

#include <filesystem>
#include <string_view>

namespace qm47::posix {

class TemporaryFolder {
 public:
  // Named `name` and a unique suffix. Throws std::system_error when it cannot
  // be made.
  explicit TemporaryFolder(std::string_view name);
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qm47::posix
