// SPDX-License-Identifier: Apache-2.0
#include "diskio/disk_context.h"

#include "diskio/rescue_error.h"
#include "diskio/rescue_mapped_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "diskio/little_endian.h"
#include "diskio/salvaging_read.h"

namespace bootlens {
namespace {

// Builds a disk's context and turns sector and byte requests into reads of its source.
// MakeDiskContext settles the sector size first and makes the ledger after it, because the runs of
// a rescue map are entered in sectors of that size. Reads by sector, with or without a session,
// meet in ReadContextSectors, which passes the shared ledger to the salvaging read; ReadBytes gets
// there through ReadSectors.
constexpr uint32_t kDefaultSectorSize = 512;
constexpr uint32_t kLargeSectorSize = 4096;

// A failed read counts as no signature, so an image too short to reach the offset does not match.
bool HasGptSignatureAt(const DriveSource& source, uint64_t byte_offset) {
  uint8_t signature[8] = {};
  const RawReadResult read = source.ReadAt(byte_offset, signature);
  return read.error_number == 0 && std::memcmp(signature, "EFI PART", 8) == 0;
}

// The bytes-per-sector field of a FAT, NTFS or exFAT boot record, when the sector is one.
std::optional<uint32_t> DeclaredSectorSize(const uint8_t* sector) {
  // The caller must pass at least 512 bytes, since the boot signature is looked up at offsets 510
  // and 511.
  if (sector[510] != 0x55 || sector[511] != 0xAA)
    return std::nullopt;
  // exFAT comes first because it stores a shift, not a byte count, and keeps the field at offset
  // 11 zero. A shift of 12 gives 1 << 12 = 4096.
  if (std::memcmp(sector + 3, "EXFAT   ", 8) == 0) {
    const uint8_t shift = sector[108];
    return shift >= 9 && shift <= 12 ? std::optional<uint32_t>(1u << shift) : std::nullopt;
  }
  const bool jump = sector[0] == 0xEB || sector[0] == 0xE9;
  const uint16_t bytes = ReadLe16(sector + 11);
  if (!jump ||
      (bytes != kDefaultSectorSize && bytes != 1024 && bytes != 2048 && bytes != kLargeSectorSize))
    return std::nullopt;
  return bytes;
}

// An MBR image whose first used partition holds a boot record declaring 4096-byte sectors at
// 4096 x its start, and no boot record at 512 x its start, says its sector size itself.
bool FirstBootRecordSaysLargeSectors(const DriveSource& source) {
  std::vector<uint8_t> mbr(kDefaultSectorSize);
  if (source.ReadAt(0, mbr).error_number != 0 || mbr[510] != 0x55 || mbr[511] != 0xAA)
    return false;
  for (int i = 0; i < 4; ++i) {
    // Partition entries are 16 bytes each from offset 446, with the type in byte 4 and the start
    // sector in bytes 8 to 11.
    const uint8_t* entry = mbr.data() + 446 + 16 * i;
    const uint32_t start = ReadLe32(entry + 8);
    if (entry[4] == 0 || start == 0)
      continue;
    std::vector<uint8_t> large(kDefaultSectorSize);
    std::vector<uint8_t> small(kDefaultSectorSize);
    // A start of 2048 is looked up at byte 8388608 for 4096-byte sectors and at 1048576 for
    // 512-byte ones.
    if (source.ReadAt(uint64_t{start} * kLargeSectorSize, large).error_number != 0)
      return false;
    const bool small_read =
        source.ReadAt(uint64_t{start} * kDefaultSectorSize, small).error_number == 0;
    // The first used entry decides alone. A failed read at the 512-byte position is no objection,
    // but a boot record of any accepted sector size there is.
    return DeclaredSectorSize(large.data()) == kLargeSectorSize &&
           (!small_read || !DeclaredSectorSize(small.data()));
  }
  return false;
}

}  // namespace

std::string SectorSizeOriginText(SectorSizeOrigin origin) {
  switch (origin) {
    case SectorSizeOrigin::kDefault:
      return "default";
    case SectorSizeOrigin::kOption:
      return "--sector-size";
    case SectorSizeOrigin::kDevice:
      return "device";
    case SectorSizeOrigin::kImageGpt:
      return "GPT header";
    case SectorSizeOrigin::kImageBoot:
      return "boot record";
  }
  return "default";
}

std::string SectorSizeText(const DiskContext& disk) {
  return std::to_string(disk.logical_sector_size) + "-byte sectors (" +
         SectorSizeOriginText(disk.sector_size_origin) + ")";
}

bool IsSupportedSectorSize(uint32_t bytes) {
  return bytes == kDefaultSectorSize || bytes == kLargeSectorSize;
}

std::optional<uint64_t> DiskContext::ByteOffset(uint64_t lba) const {
  uint64_t offset = 0;
  // File offsets are signed, so a product that fits 64 bits can still be refused: with 512-byte
  // sectors, sector 2^54 gives 2^63 and fails, while the one before it passes.
  if (__builtin_mul_overflow(lba, uint64_t{logical_sector_size}, &offset) ||
      offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return std::nullopt;
  return offset;
}

namespace {

// Both ways of reading sectors of a context: through `session`, or one open per read.
RawReadResult ReadContextSectors(const DiskContext& disk, ReadSession* session, uint64_t lba,
                                 std::span<uint8_t> destination) {
  const std::optional<uint64_t> offset = disk.ByteOffset(lba);
  if (!offset)
    return RawReadResult{EOVERFLOW, 0};
  // Without a source there is nothing to salvage from, so a given session answers alone. Past this
  // point `unreadable` is dereferenced and must not be null.
  if (disk.source == nullptr)
    return session ? session->ReadAt(*offset, destination) : RawReadResult{ENODEV, 0};
  return ReadSectorsSalvaging(*disk.source, session, disk.logical_sector_size, lba, *offset,
                              destination, *disk.unreadable);
}

}  // namespace

RawReadResult DiskContext::ReadSectors(uint64_t lba, std::span<uint8_t> destination) const {
  return ReadContextSectors(*this, nullptr, lba, destination);
}

RawReadResult DiskContext::ReadBytes(uint64_t byte_offset, std::span<uint8_t> destination) const {
  if (source == nullptr)
    return RawReadResult{ENODEV, 0};
  const uint64_t sector = logical_sector_size;
  const uint64_t lead = byte_offset % sector;
  if (lead == 0)
    return ReadSectors(byte_offset / sector, destination);
  // Bytes that do not start on a sector: the whole sectors that hold them, then the part.
  std::vector<uint8_t> covering(static_cast<size_t>(lead) + destination.size());
  // With 512-byte sectors, 100 bytes at offset 1000 have a lead of 488, so 588 bytes are read from
  // sector 1.
  RawReadResult read = ReadSectors(byte_offset / sector, covering);
  // The count starts at the sector, so the lead comes off it: 588 becomes 100, and a read that
  // stopped inside the lead delivers nothing.
  const size_t delivered = read.bytes_read > lead ? read.bytes_read - static_cast<size_t>(lead) : 0;
  // Copied even when the read failed, so that the sectors that were salvaged reach the caller
  // along with the error.
  std::copy(covering.begin() + static_cast<std::ptrdiff_t>(lead), covering.end(),
            destination.begin());
  read.bytes_read = static_cast<uint32_t>(std::min(delivered, destination.size()));
  return read;
}

namespace {

// The session of a context without a source: every read fails as ReadBytes does.
class NoSourceSession : public ReadSession {
 public:
  RawReadResult ReadAt(uint64_t, std::span<uint8_t>) override { return RawReadResult{ENODEV, 0}; }
};

}  // namespace

std::unique_ptr<ReadSession> DiskContext::OpenReadSession() const {
  // A session that fails each read spares callers a null check.
  if (source == nullptr)
    return std::make_unique<NoSourceSession>();
  return source->OpenReadSession();
}

RawReadResult DiskContext::ReadSectors(ReadSession& session, uint64_t lba,
                                       std::span<uint8_t> destination) const {
  return ReadContextSectors(*this, &session, lba, destination);
}

namespace {

// The context of `source` with its sizes, before any command's ledger.
DiskContext ContextWithoutLedger(std::shared_ptr<const DriveSource> source,
                                 std::optional<uint32_t> sector_size_option) {
  DiskContext context;
  context.source = std::move(source);
  if (context.source == nullptr)
    return context;
  context.location = context.source->Location();
  context.kind = context.source->Kind();
  const SizeResult size = context.source->QuerySize();
  // An unknown size is recorded and does not stop the build; the sector sizes are still worked
  // out.
  context.size_bytes = size.bytes;
  context.size_error = size.error_number;

  const SectorSizeAnswer own = context.source->QuerySectorSizes();
  // The source's own answer wins over the user's option. A logical size of 0 or a failed query
  // falls through to the choices below.
  if (own.error_number == 0 && own.logical != 0) {
    context.logical_sector_size = own.logical;
    context.physical_sector_size = own.physical != 0 ? own.physical : own.logical;
    context.sector_size_origin = SectorSizeOrigin::kDevice;
    return context;
  }
  if (sector_size_option) {
    context.logical_sector_size = *sector_size_option;
    context.sector_size_origin = SectorSizeOrigin::kOption;
  } else if (context.kind != DriveKind::kImageFile) {
    // Only an image file may say its sector size of itself.
  } else if (!HasGptSignatureAt(*context.source, kDefaultSectorSize) &&
             HasGptSignatureAt(*context.source, kLargeSectorSize)) {
    // A GPT header lies in sector 1, so its byte offset gives the sector size. A signature at 512
    // as well leaves the matter to the boot record check.
    context.logical_sector_size = kLargeSectorSize;
    context.sector_size_origin = SectorSizeOrigin::kImageGpt;
  } else if (FirstBootRecordSaysLargeSectors(*context.source)) {
    context.logical_sector_size = kLargeSectorSize;
    context.sector_size_origin = SectorSizeOrigin::kImageBoot;
  }
  context.physical_sector_size = context.logical_sector_size;
  return context;
}

}  // namespace

// Each call makes a separate ledger, so bad sectors met by one command are not carried into the
// next unless the map names them.
std::shared_ptr<UnreadableSectors> NewLedger(const DiskContext& disk) {
  auto ledger = std::make_shared<UnreadableSectors>();
  if (disk.source == nullptr)
    return ledger;
  if (const RescueMappedSource* mapped = disk.source->RescueMapped()) {
    for (const UnrescuedRun& run : UnrescuedSectors(mapped->Map(), disk.logical_sector_size))
      ledger->AddRun(run.first, run.last, NotRescuedError(run.status));
  }
  return ledger;
}

DiskContext MakeDiskContext(std::shared_ptr<const DriveSource> source,
                            std::optional<uint32_t> sector_size_option) {
  DiskContext context = ContextWithoutLedger(std::move(source), sector_size_option);
  // Replaces the empty ledger the context was born with; copies made from here on share this one.
  context.unreadable = NewLedger(context);
  return context;
}

}  // namespace bootlens
