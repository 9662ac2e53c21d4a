// SPDX-License-Identifier: Apache-2.0
#pragma once

// Test disks built byte by byte: MBR and extended boot record sectors, whole disk images in
// memory, and image files. Header-only, so that every program that builds test disks (the
// unit tests, the window tests, the benchmarks) has it without another source in its build.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "diskio/little_endian.h"
#include "diskio/sector_buffer.h"

namespace bootlens::test {

// A 16-byte partition entry: slot 1..4 of an MBR or of an extended boot record.
struct EntrySpec {
  uint8_t boot_flag = 0;
  uint8_t type = 0;
  uint32_t start = 0;
  uint32_t size = 0;
  uint8_t head = 0;
  uint16_t sect_cyl = 0;
  uint8_t end_head = 0;
  uint16_t end_sect_cyl = 0;
};

inline void PutEntry(SectorBuffer& sector, int slot, const EntrySpec& e) {
  uint8_t* p = sector.data() + 446 + 16 * (slot - 1);
  p[0] = e.boot_flag;
  p[1] = e.head;
  WriteLe16(p + 2, e.sect_cyl);
  p[4] = e.type;
  p[5] = e.end_head;
  WriteLe16(p + 6, e.end_sect_cyl);
  WriteLe32(p + 8, e.start);
  WriteLe32(p + 12, e.size);
}

// The boot signature 55h AAh at offset 510.
inline void PutSignature(SectorBuffer& sector) {
  sector[510] = 0x55;
  sector[511] = 0xAA;
}

inline void PutText(SectorBuffer& sector, size_t offset, const std::string& text) {
  std::copy(text.begin(), text.end(), sector.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A master boot record: `entries` in slots 1, 2, ..., the disk signature at 440, the boot
// signature.
inline SectorBuffer MbrSector(const std::vector<EntrySpec>& entries, uint32_t disk_signature = 0) {
  SectorBuffer mbr{};
  for (size_t i = 0; i < entries.size(); ++i)
    PutEntry(mbr, static_cast<int>(i + 1), entries[i]);
  WriteLe32(mbr.data() + 440, disk_signature);
  PutSignature(mbr);
  return mbr;
}

// An extended boot record: the logical partition in slot 1, the link to the next one in slot 2.
inline SectorBuffer EbrSector(const EntrySpec& logical, const EntrySpec& link) {
  SectorBuffer ebr{};
  PutEntry(ebr, 1, logical);
  PutEntry(ebr, 2, link);
  PutSignature(ebr);
  return ebr;
}

// A disk image in memory of 512-byte sectors, built sector by sector.
class DiskBytes {
 public:
  explicit DiskBytes(uint64_t sectors, uint8_t fill = 0) : bytes_(sectors * kSectorBytes, fill) {}

  void PutSector(uint64_t lba, const SectorBuffer& sector) {
    std::copy(sector.begin(), sector.end(), bytes_.begin() + Offset(lba));
  }
  SectorBuffer Sector(uint64_t lba) const {
    SectorBuffer sector{};
    std::copy_n(bytes_.begin() + Offset(lba), kSectorBytes, sector.begin());
    return sector;
  }
  // Sector 0 becomes MbrSector(entries, disk_signature).
  void PutMbr(const std::vector<EntrySpec>& entries, uint32_t disk_signature = 0) {
    PutSector(0, MbrSector(entries, disk_signature));
  }
  void PutEbr(uint64_t lba, const EntrySpec& logical, const EntrySpec& link) {
    PutSector(lba, EbrSector(logical, link));
  }
  // Entry `slot` and the boot signature of the sector at `lba`; the rest of it stays.
  void PutEntry(uint64_t lba, int slot, const EntrySpec& entry) {
    SectorBuffer sector = Sector(lba);
    test::PutEntry(sector, slot, entry);
    PutSignature(sector);
    PutSector(lba, sector);
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::ptrdiff_t Offset(uint64_t lba) const {
    if ((lba + 1) * kSectorBytes > bytes_.size())
      throw std::out_of_range("sector " + std::to_string(lba) + " is past the test disk");
    return static_cast<std::ptrdiff_t>(lba * kSectorBytes);
  }

  std::vector<uint8_t> bytes_;
};

// A disk of `sectors` zero sectors with MbrSector(entries) in sector 0.
inline DiskBytes MbrDisk(const std::vector<EntrySpec>& entries, uint64_t sectors) {
  DiskBytes disk(sectors);
  disk.PutMbr(entries);
  return disk;
}

// A disk whose every sector is filled with its number plus one, so that the bytes of a read
// show which sector it returned.
inline DiskBytes NumberedDisk(uint64_t sectors) {
  DiskBytes disk(sectors);
  for (uint64_t lba = 0; lba < sectors; ++lba) {
    SectorBuffer sector;
    sector.fill(static_cast<uint8_t>(lba + 1));
    disk.PutSector(lba, sector);
  }
  return disk;
}

// Writes `bytes` as the image file `path`, replacing what was there.
inline void WriteImage(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

// A sparse image file of `bytes` zero bytes, for tools to partition and format.
inline void WriteZeroImage(const std::filesystem::path& path, uintmax_t bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).close();
  std::filesystem::resize_file(path, bytes);
}

}  // namespace bootlens::test
