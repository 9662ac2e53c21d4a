// SPDX-License-Identifier: Apache-2.0
#include "bootsector/ntfs_boot_record.h"

#include "diskio/little_endian.h"

namespace bootlens {

// Decodes an NTFS boot record by fixed offset, using the shared frame and BPB decoders and adding
// the NTFS fields from offset 40; no field is checked.
NtfsBootRecord DecodeNtfsBootRecord(const SectorBuffer& sector) {
  const uint8_t* p = sector.data();
  NtfsBootRecord record;
  record.frame = DecodeBootRecordFrame(sector);
  record.bpb = DecodeBiosParameterBlock(sector);
  record.total_sectors = ReadLe64(p + 40);
  record.mft_cluster = ReadLe64(p + 48);
  record.mft_mirror_cluster = ReadLe64(p + 56);
  // Byte F6h followed by three zeros gives 246 here; a caller that wants the signed value, -10,
  // must narrow it to a signed byte.
  record.clusters_per_file_record = ReadLe32(p + 64);
  record.clusters_per_index_block = ReadLe32(p + 68);
  record.serial = ReadLe64(p + 72);
  record.checksum = ReadLe32(p + 80);
  return record;
}

}  // namespace bootlens
