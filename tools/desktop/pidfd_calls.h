#pragma once
// glibc's pidfd calls with C linkage, whatever the glibc: the <sys/pidfd.h> of
// Debian 12's first glibc 2.36 (2.36-9+deb12u14 and before) declares them
// without the C++ guards that its later updates add, and C++ then asks the
// linker for C++ functions that no library defines. What that header includes
// comes first, outside the block, so that only its own declarations are in it.

#include <fcntl.h>
#include <signal.h>

extern "C" {
#include <sys/pidfd.h>
}
