#pragma once
// What this process writes to standard error, kept aside instead of shown,
// for the tests of the lines the file calls leave there.

#include <string>

#include "unique_fd.h"

namespace qm47::test {

// Standard error goes to a file of its own while one lives, and is put back
// when it goes.
class ErrorOutputCapture {
 public:
  ErrorOutputCapture();
  ErrorOutputCapture(const ErrorOutputCapture&) = delete;
  ErrorOutputCapture& operator=(const ErrorOutputCapture&) = delete;
  ~ErrorOutputCapture();
  std::string Text() const;

 private:
  posix::UniqueFd saved_;
  posix::UniqueFd capture_;
};

}  // namespace qm47::test
