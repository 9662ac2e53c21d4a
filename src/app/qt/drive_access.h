// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

#include "diskio/drive_catalogue.h"
#include "oscommon/unique_fd.h"

namespace bootlens {

// A read-only descriptor another process opened for us, or why there is none.
struct HandedOverDescriptor {
  UniqueFd fd;
  std::string error;
  // The refusal stands for every drive (the service is missing, or the user said no): asking
  // again would only bring up the password dialog once more.
  bool refused_for_all = false;
};

// Asks someone with more rights (udisks2) for a read-only descriptor of a block device node.
using ReadOnlyDescriptorRequest = std::function<HandedOverDescriptor(const std::string& node)>;

// The catalogue the window reads, and what would give access to the drives that stay refused
// (AccessAdvice's sentence for each, one a line; empty when none is).
struct DriveAccess {
  DriveCatalogue catalogue;
  std::string advice;
};

// Block devices this process may not open itself are read through a descriptor from
// `request` instead. Drives it can open keep the direct read-only open, so nobody is asked
// for a password needlessly; images are never handed to `request`.
DriveAccess ReachRefusedDrives(const DriveCatalogue& catalogue,
                               const ReadOnlyDescriptorRequest& request);

}  // namespace bootlens
