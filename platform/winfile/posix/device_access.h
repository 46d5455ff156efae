#pragma once
// Who may open a device, and where this process and its user stand: what a
// refused open (EACCES) is told from. Joining a group counts only from the
// next login, so the group database and the process's own groups may differ.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace qm47::winfile::posix {

struct DeviceAccess {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;               // st_mode: the file type and the permission bits
  std::string ownerName{};       // from the user database; empty when it has none
  std::string groupName{};       // from the group database; empty when it has none
  bool inGroupNow = false;       // this process has the device's group
  bool inGroupDatabase = false;  // the group database gives it to this user
};

// From the device's status as found before the open.
DeviceAccess AccessOf(const struct stat& device);

// A user's name from the user database; empty when it has none.
std::string UserName(uid_t user);

}  // namespace qm47::winfile::posix
