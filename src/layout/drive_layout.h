// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bootlens {

// One partition entry of a drive layout, field for field the 32-byte PARTITION_INFORMATION
// record that the layout pages compare.
struct TPartitionInformation {
  int64_t StartingOffset = 0;    // first byte of the partition, from the start of the disk
  int64_t PartitionLength = 0;   // bytes
  uint32_t HiddenSectors = 0;    // start sector relative to the table that describes it
  uint32_t PartitionNumber = 0;  // 0 for none
  uint8_t PartitionType = 0;
  uint8_t BootIndicator = 0;        // 0 or 1
  uint8_t RecognizedPartition = 0;  // 0 or 1: whether the entry counts as a usable partition
  uint8_t RewritePartition = 0;     // neither read nor written here
};

// Room for this many entries: the 8200-byte DRIVE_LAYOUT_INFORMATION record (8 + 256 x 32).
constexpr size_t kDriveLayoutEntries = 256;

// A drive's partition table as one record: PartitionCount entries in table order, the four
// primary slots first, then four slots for each extended boot record.
struct TDriveLayoutInformation {
  uint32_t PartitionCount = 0;
  uint32_t Signature = 0;  // the disk signature of the MBR
  std::array<TPartitionInformation, kDriveLayoutEntries> PartitionEntry{};
};

// MBR type codes of extended partitions as the raw rebuild follows them.
constexpr uint8_t kExtendedChsType = 0x05;
constexpr uint8_t kExtendedLbaType = 0x0F;

}  // namespace bootlens
