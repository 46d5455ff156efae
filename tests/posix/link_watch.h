#pragma once
// The link(2) calls of this test program, the file calls' own included, can
// be watched: a test can change the folder at the moment a file is about to
// be linked to its name.

#include <functional>

namespace qm47::test {

class LinkWatch {
 public:
  // watcher sees each new name just before the link is made, for as long as
  // this object lives.
  explicit LinkWatch(std::function<void(const char* newPath)> watcher);
  LinkWatch(const LinkWatch&) = delete;
  LinkWatch& operator=(const LinkWatch&) = delete;
  ~LinkWatch();
};

}  // namespace qm47::test
