#pragma once
// The unlink(2) calls of this test program, the file calls' own included,
// can be watched: a test sees what else holds at the moment a file goes.

#include <functional>

namespace qm47::test {

class UnlinkWatch {
 public:
  // watcher sees each path just before it is removed, for as long as this
  // object lives.
  explicit UnlinkWatch(std::function<void(const char* path)> watcher);
  UnlinkWatch(const UnlinkWatch&) = delete;
  UnlinkWatch& operator=(const UnlinkWatch&) = delete;
  ~UnlinkWatch();
};

}  // namespace qm47::test
