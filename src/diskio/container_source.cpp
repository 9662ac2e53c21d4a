// SPDX-License-Identifier: Apache-2.0
#include "diskio/container_source.h"

#include "diskio/container_allocation.h"
#include "diskio/container_read_session.h"
#include "diskio/image_file_source.h"

namespace bootlens {

// Answers every question about the disk by opening the container anew, while the allocation table
// is read at most once and shared by reads, sessions and NextData. Allocation() needs the disk's
// size first and takes it from QuerySize(), which must not ask for the table itself, or it would
// re-enter the call_once.
std::shared_ptr<const ContainerAllocation> ContainerSource::Allocation() const {
  std::call_once(allocation_read_, [this] {
    const SizeResult size = QuerySize();
    // Returning here still completes the once-flag, so after a failed size query the table stays
    // null for this source's lifetime.
    if (size.error_number != 0)
      return;
    if (auto table = ReadContainerAllocation(format_, path_, size.bytes))
      allocation_ = std::make_shared<const ContainerAllocation>(std::move(*table));
  });
  return allocation_;
}

RawReadResult ContainerSource::ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const {
  return ContainerReadSession(format_, path_, Allocation()).ReadAt(byte_offset, destination);
}

std::unique_ptr<ReadSession> ContainerSource::OpenReadSession() const {
  return std::make_unique<ContainerReadSession>(format_, path_, Allocation());
}

DataRun ContainerSource::NextData(uint64_t byte_offset, uint64_t end) const {
  const auto allocation = Allocation();
  if (allocation == nullptr)
    return byte_offset >= end ? DataRun{end, end} : DataRun{byte_offset, end};
  return NextAllocated(allocation->data, byte_offset, end);
}

int ContainerSource::CheckOpen() const {
  // The plain file is tried first, so that a missing or forbidden file reports its own errno
  // rather than the library's.
  if (const int error = ImageFileSource(path_).CheckOpen(); error != 0)
    return error;
  return OpenContainerImage(format_, path_).error_number;
}

SizeResult ContainerSource::QuerySize() const {
  const ContainerOpening opening = OpenContainerImage(format_, path_);
  if (opening.image == nullptr)
    return SizeResult{opening.error_number, 0};
  return SizeResult{0, opening.image->MediaSize()};
}

std::string ContainerSource::OpenFailureText() const {
  if (ImageFileSource(path_).CheckOpen() != 0)
    return "";  // the file itself cannot be opened: its errno says all
  return OpenContainerImage(format_, path_).failure;
}

}  // namespace bootlens
