// SPDX-License-Identifier: Apache-2.0
#include "boot/hybrid_mbr.h"

#include "partitions/partition_entry.h"
#include "partitions/partition_type_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Explains in words how each used MBR entry relates to the GPT. ExplainHybridMbr takes the slots
// in table order, settles a protective entry at once and looks up a GPT partition by first sector
// for the others. Extent words the sector range and keeps a zero size from giving an end before
// the start.
std::string Extent(uint64_t start, uint64_t size) {
  return "sectors " + Dec(start) + " to " + Dec(size == 0 ? start : start + size - 1);
}

}  // namespace

std::vector<HybridEntry> ExplainHybridMbr(const DiskMap& map) {
  std::vector<HybridEntry> entries;
  for (size_t i = 0; i < map.mbr_slots.size(); ++i) {
    const MbrSlot& slot = map.mbr_slots[i];
    if (slot.type == 0)
      continue;
    HybridEntry entry;
    // Empty slots count too, so the second slot is entry 2 even when the first is unused.
    entry.slot = static_cast<uint32_t>(i + 1);
    entry.type = slot.type;
    entry.start = slot.start;
    entry.size = slot.size;
    const std::string head = "MBR entry " + Dec(entry.slot) + " (" + Hex(slot.type, 2) + "h " +
                             ShortTypeName(slot.type) + ", " + Extent(slot.start, slot.size) + ")";
    if (slot.type == kProtectiveMbrType) {
      entry.text = head + ": protects the GPT";
      entries.push_back(std::move(entry));
      continue;
    }
    const MapPartition* mirrored = nullptr;
    for (const MapPartition& partition : map.partitions) {
      if (partition.scheme == PartitionScheme::kGpt && partition.start == slot.start)
        mirrored = &partition;
    }
    if (mirrored == nullptr) {
      entry.agrees = false;
      entry.text =
          head + ": mirrors no GPT partition (none starts at sector " + Dec(slot.start) + ")";
    } else {
      entry.gpt_partition = mirrored->number;
      // The starts are equal by now, so only the sizes can differ: 4096 sectors in the GPT against
      // 2048 in the MBR is a disagreement.
      entry.agrees = mirrored->size == slot.size;
      entry.text = head + ": mirrors GPT partition " + Dec(mirrored->number) + " (" +
                   mirrored->type_name + ")";
      if (!entry.agrees)
        entry.text += ", but the GPT gives it " + Dec(mirrored->size) + " sectors, the MBR " +
                      Dec(static_cast<uint64_t>(slot.size));
      if (slot.boot_flag == 0x80)
        entry.text += "; active";
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace bootlens
