// SPDX-License-Identifier: Apache-2.0
#include "diskio/access_advice.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace bootlens {
namespace {

// Falls back to the number when the lookup fails, finds no entry or needs more than 1024 bytes.
// The name may lie in the local buffer, so it is returned as a string copy.
std::string GroupName(gid_t gid) {
  struct group entry {};
  struct group* found = nullptr;
  char buffer[1024];
  if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->gr_name;
  return std::to_string(gid);
}

}  // namespace

std::string AccessAdvice(const std::string& path, int error_number) {
  if (error_number != EACCES && error_number != EPERM)
    return "";
  if (geteuid() == 0) {
    return "Even root was refused " + path +
           ": the system itself locks the device (a security module, lockdown or a sandbox).";
  }
  struct stat st {};
  // The group is named only if joining it could help: the node is a device, its group may read it
  // and that group is not root's. A failed stat leads to the general advice.
  if (stat(path.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) &&
      (st.st_mode & S_IRGRP) != 0 && st.st_gid != 0) {
    return "Reading " + path + " needs membership in the group \"" + GroupName(st.st_gid) +
           "\" or running as root.";
  }
  return "Reading " + path + " needs read permission on it, or running as root.";
}

}  // namespace bootlens
