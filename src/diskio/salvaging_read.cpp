#include "diskio/salvaging_read.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace bootlens {
namespace {

// Errors that say nothing of the medium: reading the same bytes again would fail the same.
bool SalvageWouldNotHelp(int error_number) {
  switch (error_number) {
    case EINVAL:
    case EOVERFLOW:
    case EBADF:
    case EFAULT:
    case EISDIR:
    case ENOMEM:
    case EACCES:
    case EPERM:
      return true;
    default:
      return false;
  }
}

RawReadResult Gone(const UnreadableSectors& ledger) {
  return RawReadResult{ledger.GoneError(), 0};
}

void ZeroFrom(std::span<uint8_t> destination, size_t from) {
  if (from < destination.size())
    std::fill(destination.begin() + static_cast<std::ptrdiff_t>(from), destination.end(), 0);
}

// Sector by sector, after a read of the whole failed or met a sector known to be bad.
RawReadResult Salvage(const DriveSource& source, uint32_t sector_size, uint64_t lba,
                      uint64_t byte_offset, std::span<uint8_t> destination,
                      UnreadableSectors& ledger) {
  std::unique_ptr<ReadSession> uncached;
  std::optional<RawReadResult> first_failure;
  size_t good_prefix = destination.size();
  bool asked_vanished = false;
  auto fail = [&](size_t at, const RawReadResult& read) {
    if (!first_failure) {
      first_failure = read;
      good_prefix = at;
    }
  };
  for (size_t at = 0; at < destination.size(); at += sector_size) {
    const uint64_t sector = lba + at / sector_size;
    const std::span<uint8_t> part =
        destination.subspan(at, std::min<size_t>(sector_size, destination.size() - at));
    if (ledger.GoneError() != 0) {
      fail(at, Gone(ledger));
      ZeroFrom(destination, at);
      break;
    }
    if (const std::optional<int> known = ledger.ErrorAt(sector)) {
      fail(at, RawReadResult{*known, 0});
      std::fill(part.begin(), part.end(), 0);
      continue;
    }
    if (!uncached)
      uncached = source.OpenUncachedSession(sector_size);
    RawReadResult read = uncached->ReadAt(byte_offset + at, part);
    if (read.error_number == 0) {
      ledger.NoteRead();
      continue;
    }
    if (read.source_ended) {
      // The image or device ends here: nothing further to read, and nothing bad about it.
      read.bytes_read = static_cast<uint32_t>(at + read.bytes_read);
      fail(read.bytes_read, read);
      ZeroFrom(destination, read.bytes_read);
      break;
    }
    const bool gone = read.open_failed ? ledger.EverRead() : IsDriveGoneError(read.error_number);
    if (gone || read.open_failed) {
      if (gone)
        ledger.MarkGone(read.error_number, sector);
      fail(at, RawReadResult{read.error_number, 0, read.open_failed});
      ZeroFrom(destination, at);
      break;
    }
    // A disk pulled out answers EIO to every read: ask once whether it is still there.
    if (!asked_vanished) {
      asked_vanished = true;
      if (source.Vanished()) {
        ledger.MarkGone(read.error_number, sector);
        fail(at, RawReadResult{read.error_number, 0});
        ZeroFrom(destination, at);
        break;
      }
    }
    ledger.Add(sector, read.error_number);
    fail(at, RawReadResult{read.error_number, 0});
    std::fill(part.begin(), part.end(), 0);
  }
  if (!first_failure)
    return RawReadResult{0, static_cast<uint32_t>(destination.size())};
  RawReadResult result = *first_failure;
  result.bytes_read = static_cast<uint32_t>(good_prefix);
  return result;
}

}  // namespace

bool IsDriveGoneError(int error_number) {
  return error_number == ENODEV || error_number == ENXIO || error_number == ENOMEDIUM;
}

RawReadResult ReadSectorsSalvaging(const DriveSource& source, ReadSession* session,
                                   uint32_t sector_size, uint64_t lba, uint64_t byte_offset,
                                   std::span<uint8_t> destination, UnreadableSectors& ledger) {
  if (ledger.GoneError() != 0)
    return Gone(ledger);
  if (sector_size == 0 || destination.empty())
    return session ? session->ReadAt(byte_offset, destination)
                   : source.ReadAt(byte_offset, destination);
  const uint64_t count = (destination.size() + sector_size - 1) / sector_size;
  if (ledger.RangesIn(lba, count).empty()) {
    const RawReadResult read = session ? session->ReadAt(byte_offset, destination)
                                       : source.ReadAt(byte_offset, destination);
    if (read.error_number == 0) {
      ledger.NoteRead();
      return read;
    }
    if (read.open_failed) {
      if (ledger.EverRead())
        ledger.MarkGone(read.error_number, lba);
      return read;
    }
    if (IsDriveGoneError(read.error_number)) {
      ledger.MarkGone(read.error_number, lba);
      return read;
    }
    if (read.source_ended || SalvageWouldNotHelp(read.error_number))
      return read;
  }
  return Salvage(source, sector_size, lba, byte_offset, destination, ledger);
}

}  // namespace bootlens
