#include "error_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace qm47::test {

ErrorOutputCapture::ErrorOutputCapture()
    : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)), capture_(::memfd_create("stderr", MFD_CLOEXEC)) {
  if (!saved_ || !capture_ || ::dup2(capture_.Get(), STDERR_FILENO) < 0) throw std::runtime_error("capturing stderr");
}

ErrorOutputCapture::~ErrorOutputCapture() { ::dup2(saved_.Get(), STDERR_FILENO); }

std::string ErrorOutputCapture::Text() const {
  std::string text;
  char buffer[4096];
  ssize_t length = 0;
  off_t offset = 0;
  while ((length = ::pread(capture_.Get(), buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, static_cast<std::size_t>(length));
    offset += length;
  }
  return text;
}

}  // namespace qm47::test
