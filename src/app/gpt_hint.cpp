/*
 * Returns a one-sentence notice when sector 0 ends in the signature 55 AA and a partition entry
 * has type 0xEE, and an empty string otherwise.
 */
#include "app/gpt_hint.h"

#include "partitions/partition_entry.h"

namespace bootlens {

std::string GptHint(const SectorBuffer& sector_zero) {
  if (sector_zero[510] != 0x55 || sector_zero[511] != 0xAA)
    return "";
  for (const TPartitionEntry& entry : GetPartitionEntries(sector_zero)) {
    if (entry.PartitionType() == 0xEE) {
      return "This disk has a GUID partition table: the panes show its protective MBR; "
             "the Disk Map tab lists its partitions.";
    }
  }
  return "";
}

}  // namespace bootlens
