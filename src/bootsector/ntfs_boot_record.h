// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "bootsector/bios_parameter_block.h"
#include "diskio/sector_buffer.h"

namespace bootlens {

// An NTFS boot record: the frame, the BPB fields NTFS keeps and its own block from offset 40.
struct NtfsBootRecord {
  BootRecordFrame frame;
  BiosParameterBlock bpb;
  uint64_t total_sectors = 0;             // 40
  uint64_t mft_cluster = 0;               // 48
  uint64_t mft_mirror_cluster = 0;        // 56
  uint32_t clusters_per_file_record = 0;  // 64: a signed byte and three unused bytes
  uint32_t clusters_per_index_block = 0;  // 68: likewise
  uint64_t serial = 0;                    // 72
  uint32_t checksum = 0;                  // 80
};

NtfsBootRecord DecodeNtfsBootRecord(const SectorBuffer& sector);

}  // namespace bootlens
