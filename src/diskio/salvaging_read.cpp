// SPDX-License-Identifier: Apache-2.0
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

// Whether a failed read ends all reading of the drive: an open that failed, or a drive that
// is no longer there (which the ledger then remembers). An open that fails before any read
// succeeded is a drive that was never reached, not one that went away.
bool EndsReading(const RawReadResult& read, uint64_t lba, UnreadableSectors& ledger) {
  const bool gone = read.open_failed ? ledger.EverRead() : IsDriveGoneError(read.error_number);
  if (gone)
    ledger.MarkGone(read.error_number, lba);
  return gone || read.open_failed;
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
  // Nothing from `at` on can be read: the rest of the destination holds no data.
  auto end_at = [&](size_t at, const RawReadResult& read) {
    fail(at, read);
    ZeroFrom(destination, at);
  };
  for (size_t at = 0; at < destination.size(); at += sector_size) {
    const uint64_t sector = lba + at / sector_size;
    const std::span<uint8_t> part =
        destination.subspan(at, std::min<size_t>(sector_size, destination.size() - at));
    if (ledger.GoneError() != 0) {
      end_at(at, Gone(ledger));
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
      end_at(read.bytes_read, read);
      break;
    }
    if (EndsReading(read, sector, ledger)) {
      end_at(at, RawReadResult{read.error_number, 0, read.open_failed});
      break;
    }
    // A disk pulled out answers EIO to every read: ask once whether it is still there.
    if (!asked_vanished) {
      asked_vanished = true;
      if (source.Vanished()) {
        ledger.MarkGone(read.error_number, sector);
        end_at(at, RawReadResult{read.error_number, 0});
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
  auto read_whole = [&] {
    return session ? session->ReadAt(byte_offset, destination)
                   : source.ReadAt(byte_offset, destination);
  };
  if (sector_size == 0 || destination.empty())
    return read_whole();
  const uint64_t count = (destination.size() + sector_size - 1) / sector_size;
  if (ledger.RangesIn(lba, count).empty()) {
    const RawReadResult read = read_whole();
    if (read.error_number == 0) {
      ledger.NoteRead();
      return read;
    }
    if (EndsReading(read, lba, ledger) || read.source_ended ||
        SalvageWouldNotHelp(read.error_number))
      return read;
  }
  return Salvage(source, sector_size, lba, byte_offset, destination, ledger);
}

}  // namespace bootlens
