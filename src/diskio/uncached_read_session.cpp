// SPDX-License-Identifier: Apache-2.0
#include "diskio/uncached_read_session.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diskio/posix_read.h"

namespace bootlens {
namespace {

// Every logical block size Linux knows divides this, and so does its page size.
constexpr size_t kDirectAlignment = 4096;

}  // namespace

void UncachedReadSession::FreeAligned::operator()(uint8_t* p) const {
  std::free(p);
}

UncachedReadSession::UncachedReadSession(const std::string& path, uint32_t sector_size)
    : sector_size_(sector_size) {
  fd_ = UniqueFd::OpenReadOnly(path, O_NONBLOCK | O_DIRECT);
  void* buffer = nullptr;
  if (fd_.valid() && sector_size_ != 0 &&
      posix_memalign(&buffer, kDirectAlignment, sector_size_) == 0) {
    bounce_.reset(static_cast<uint8_t*>(buffer));
    direct_ = true;
    return;
  }
  // Not every node takes O_DIRECT: read through the cache rather than not at all.
  fd_ = OpenDiskReadOnly(path);
}

RawReadResult UncachedReadSession::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) {
  if (!fd_.valid())
    return RawReadResult{fd_.open_error(), 0, true};
  if (!direct_ || byte_offset % sector_size_ != 0 || destination.size() > sector_size_)
    return ReadFullyAt(fd_.get(), byte_offset, destination);
  RawReadResult read = ReadFullyAt(fd_.get(), byte_offset, {bounce_.get(), sector_size_});
  const size_t delivered = std::min<size_t>(read.bytes_read, destination.size());
  std::memcpy(destination.data(), bounce_.get(), delivered);
  if (read.error_number != 0 && read.bytes_read >= destination.size())
    read = RawReadResult{};  // the part asked for arrived; only the rest of the sector failed
  read.bytes_read = static_cast<uint32_t>(delivered);
  return read;
}

}  // namespace bootlens
