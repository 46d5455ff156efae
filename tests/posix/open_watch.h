#pragma once
// The open(2) calls of this test program, the file calls' own included, can
// be watched: a test sees which paths were opened, and can change the file
// system at the moment one is about to be.

#include <functional>

namespace qm47::test {

class OpenCallWatch {
 public:
  // watcher sees each path just before it is opened, for as long as this
  // object lives.
  explicit OpenCallWatch(std::function<void(const char* path)> watcher);
  OpenCallWatch(const OpenCallWatch&) = delete;
  OpenCallWatch& operator=(const OpenCallWatch&) = delete;
  ~OpenCallWatch();
};

}  // namespace qm47::test
