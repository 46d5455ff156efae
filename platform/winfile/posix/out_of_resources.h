#pragma once
// Errors that say nothing of the file asked about, only that this process
// (or the system) has run out of descriptors or memory: no answer about a
// lock file or a map folder can be read from them.

#include <cerrno>

namespace qm47::winfile::posix {

inline bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

}  // namespace qm47::winfile::posix
