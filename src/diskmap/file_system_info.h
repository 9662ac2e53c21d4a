// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// One decoded field of a boot record: its name and its value as text.
struct FileSystemField {
  std::string name;
  std::string value;
};

// The file system found in a partition: what its boot record says, decoded field by field
// (FAT, NTFS, exFAT), and what libblkid's superblock probe says of the range.
struct FileSystemInfo {
  std::string type;  // libblkid's names: "vfat", "ntfs", "exfat", "ext4", "swap", ...
  std::string version;
  std::string label;
  std::string uuid;                     // a UUID
  std::string serial;                   // a volume serial (FAT, NTFS, exFAT) instead of a UUID
  std::string decoder;                  // "exFAT boot record", ... ; empty when none applied
  std::vector<FileSystemField> fields;  // the decoder's fields in on-disk order
  std::string probe_note;               // why libblkid gave no answer, when it did not
  int read_error = 0;                   // errno of reading the boot record at the start
  uint64_t read_sector = 0;             // the sector that read_error is about
  bool disk_gone = false;               // read_error: the disk had gone away, nothing was read

  // What the boot record says that the checks compare with the table; unset when no decoder
  // applied or the record does not say. Sectors are the disk's logical sectors.
  std::optional<uint64_t> volume_sectors;
  std::optional<uint64_t> hidden_sectors;
  std::optional<bool> boot_signature_ok;
  std::optional<uint64_t> backup_sector;  // where the backup boot record was compared
  std::optional<bool> backup_matches;
  std::optional<bool> boot_checksum_ok;  // exFAT's boot region checksum

  bool Found() const { return !type.empty(); }
};

}  // namespace bootlens
