// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "diskio/drive_source.h"
#include "diskio/unreadable_sectors.h"

namespace bootlens {

// Where the logical sector size of a disk came from.
enum class SectorSizeOrigin {
  kDefault,    // nothing said otherwise: 512 bytes
  kOption,     // the user's --sector-size
  kDevice,     // the kernel's block device (BLKSSZGET)
  kImageGpt,   // an image whose GPT header lies in sector 1 of 4096-byte sectors, none at 512
  kImageBoot,  // an image whose first partition's boot record declares the sector size
};

// "4096-byte sectors (device)": the logical sector size and where it came from.
struct DiskContext;
std::string SectorSizeText(const DiskContext& disk);

// A short phrase for the origin: "default", "--sector-size", "device", "GPT header", ...
std::string SectorSizeOriginText(SectorSizeOrigin origin);

// Everything the analysis knows about one disk: the source it reads, the sector sizes and
// where the logical one came from, its size and what it is. Analysis code takes a context,
// never a drive number.
struct DiskContext {
  std::shared_ptr<const DriveSource> source;
  std::string location;  // device node or image file
  DriveKind kind = DriveKind::kImageFile;
  uint32_t logical_sector_size = 512;
  uint32_t physical_sector_size = 512;
  SectorSizeOrigin sector_size_origin = SectorSizeOrigin::kDefault;
  uint64_t size_bytes = 0;  // 0 with size_error set when the size is unknown
  int size_error = 0;
  // The sectors this disk could not be read at, shared by the context's copies: reads skip
  // them, views name them.
  std::shared_ptr<UnreadableSectors> unreadable = std::make_shared<UnreadableSectors>();

  // Whole logical sectors of the disk (0 when the size is unknown).
  uint64_t SectorCount() const { return size_bytes / logical_sector_size; }

  // Byte offset of logical sector `lba`; nullopt when it does not fit 63 bits.
  std::optional<uint64_t> ByteOffset(uint64_t lba) const;

  // Reads destination.size() bytes from the start of logical sector `lba`. Fails with
  // EOVERFLOW when the offset does not fit; short reads fail as DriveSource::ReadAt says. A
  // read that fails on the medium is retried a sector at a time (ReadSectorsSalvaging): the
  // sectors that read are delivered, the bad ones zeroed and kept in `unreadable`.
  RawReadResult ReadSectors(uint64_t lba, std::span<uint8_t> destination) const;

  // Reads at a byte offset of the disk, through the sectors that hold those bytes.
  RawReadResult ReadBytes(uint64_t byte_offset, std::span<uint8_t> destination) const;

  // One open for many reads, as ReadSectors through `session` (OpenReadSession).
  std::unique_ptr<ReadSession> OpenReadSession() const;
  RawReadResult ReadSectors(ReadSession& session, uint64_t lba,
                            std::span<uint8_t> destination) const;
};

// The sector sizes the user may ask for with --sector-size.
bool IsSupportedSectorSize(uint32_t bytes);

// Builds the context of `source`: block devices report their own sector sizes; images take
// `sector_size_option` when given, else what the image itself says without doubt, else 512.
DiskContext MakeDiskContext(std::shared_ptr<const DriveSource> source,
                            std::optional<uint32_t> sector_size_option = std::nullopt);

// A ledger for a command on `disk`: empty, but for the sectors a rescue map in front of the
// disk's image calls unrescued, known before anything is read.
std::shared_ptr<UnreadableSectors> NewLedger(const DiskContext& disk);

}  // namespace bootlens
