// Loaded into QEMU (LD_PRELOAD) so that the host side of an emulated UART can
// lower and raise CTS. QEMU's UART takes its modem inputs (CTS, DSR, DCD, RI)
// from its character device: a pty or socket device cannot answer, and the
// lines stay as at reset, all high; a host tty device ("-chardev serial")
// reads them with TIOCMGET, which a pty does not support, and then they are
// all low. No other kind of terminal with settable modem lines exists without
// kernel modules (tty0tty, n_gsm, CUSE). So for a pty, TIOCMGET answers here
// with the lines that the pty's window size holds in ws_xpixel (TIOCM_CTS,
// TIOCM_DSR, TIOCM_CAR, TIOCM_RI), which the test sets from the master's side.
// QEMU polls them every 10 ms while the guest has modem-status interrupts on.

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdarg>

namespace qm47::test {
namespace {

using Ioctl = int (*)(int, unsigned long, ...);

Ioctl SystemIoctl() {
  static const auto system = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
  return system;
}

// Unix 98 pty slaves: majors 136 to 143.
bool IsPtySlave(int fd) {
  struct stat status{};
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned int deviceMajor = major(status.st_rdev);
  return deviceMajor >= 136 && deviceMajor <= 143;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);

  if (request == TIOCMGET && IsPtySlave(fd)) {
    winsize size{};
    if (SystemIoctl()(fd, TIOCGWINSZ, &size) == 0) {
      *static_cast<int*>(argument) = size.ws_xpixel;
      return 0;
    }
  }
  return SystemIoctl()(fd, request, argument);
}

}  // namespace qm47::test
