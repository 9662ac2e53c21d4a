// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>
#include <string>

#include "diskmap/disk_map.h"

namespace bootlens {

// "bootlens-report: drive 0 (/dev/sdb): " — how every line about a drive on standard error
// starts.
std::string DriveLinePrefix(int drive_number, const std::string& location);

// The same for a drive of the active catalogue; "bootlens-report: " alone when there is none.
std::string DrivePrefixOf(int drive_number);

// Says on standard error that `drive_number` names no drive of the active catalogue, and
// which numbers there are.
void ExplainMissingDrive(std::ostream& err, int drive_number);

// Says on standard error what the map could not read: the open that failed, sector 0, the disk
// that went away, the sectors that failed. Returns whether there was anything to say, which
// makes the report's exit status 1.
bool ExplainMapReadFailures(std::ostream& err, int drive_number, const DiskMap& map);

}  // namespace bootlens
