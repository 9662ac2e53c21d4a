// SPDX-License-Identifier: Apache-2.0
#include "app/disk_hint.h"

#include "diskio/failing_disk_advice.h"
#include "diskio/rescue_mapped_source.h"
#include "partitions/partition_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Composes the advisory text about a disk from how it is read and from what its first sector
// holds. DiskHint adds at most one line about unreadable sectors, then one about a protective MBR
// if IsProtectiveMbr recognises the sector. The second check needs only the sector, so it also
// works without a disk.
bool IsProtectiveMbr(const SectorBuffer& sector_zero) {
  if (sector_zero[510] != 0x55 || sector_zero[511] != 0xAA)
    return false;
  for (const TPartitionEntry& entry : GetPartitionEntries(sector_zero)) {
    // Type 0xEE marks a protective entry, and it counts in any slot, not just the first.
    if (entry.PartitionType() == 0xEE)
      return true;
  }
  return false;
}

}  // namespace

std::string DiskHint(const DiskContext* disk, const SectorBuffer& sector_zero) {
  std::string text;
  const auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
  if (disk != nullptr && disk->source != nullptr) {
    // A rescue map takes precedence: the advice about a failing device is considered only without
    // one, and only for block devices.
    if (const RescueMappedSource* mapped = disk->source->RescueMapped()) {
      add("Read with the GNU ddrescue map " + mapped->MapPath() +
          ": the sectors it does not call rescued are unreadable.");
    } else if (disk->kind == DriveKind::kBlockDevice && !disk->unreadable->Empty()) {
      add("Sectors of this disk could not be read: " + FailingDiskAdvice(disk->location) + ".");
    }
  }
  if (IsProtectiveMbr(sector_zero)) {
    add("This disk has a GUID partition table: the panes show its protective MBR; "
        "the Disk Map tab lists its partitions.");
  }
  return text;
}

}  // namespace bootlens
