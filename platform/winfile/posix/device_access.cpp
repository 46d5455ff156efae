#include "device_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace qm47::winfile::posix {

namespace {

bool ProcessHasGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The groups a new login of this user would have, primary group included.
bool UserDatabaseGivesGroup(gid_t group) {
  const passwd* const user = ::getpwuid(::geteuid());
  if (user == nullptr || user->pw_name == nullptr) return false;
  const std::string name = user->pw_name;
  const gid_t primary = user->pw_gid;
  if (primary == group) return true;
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string GroupName(gid_t group) {
  const struct group* const found = ::getgrgid(group);
  return found != nullptr && found->gr_name != nullptr ? found->gr_name : "";
}

}  // namespace

std::string UserName(uid_t user) {
  const passwd* const found = ::getpwuid(user);
  return found != nullptr && found->pw_name != nullptr ? found->pw_name : "";
}

DeviceAccess AccessOf(const struct stat& device) {
  return {.owner = device.st_uid,
          .group = device.st_gid,
          .mode = device.st_mode,
          .ownerName = UserName(device.st_uid),
          .groupName = GroupName(device.st_gid),
          .inGroupNow = ProcessHasGroup(device.st_gid),
          .inGroupDatabase = UserDatabaseGivesGroup(device.st_gid)};
}

}  // namespace qm47::winfile::posix
