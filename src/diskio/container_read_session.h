// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "diskio/container_allocation.h"
#include "diskio/container_image.h"
#include "diskio/drive_source.h"

namespace bootlens {

// Reads of one container through one open of its library. Reads that reach past the disk's
// end fail with ENODATA after the bytes that are there, as a short image file does; reads the
// container cannot serve fail with EIO, never with zeros.
class ContainerReadSession : public ReadSession {
 public:
  // `allocation`, when the format's table was read, names the runs whose data lies past the
  // file's end: those fail here, unread (a library handed them may crash or hand out stale
  // memory).
  ContainerReadSession(ContainerFormat format, const std::string& path,
                       std::shared_ptr<const ContainerAllocation> allocation)
      : opening_(OpenContainerImage(format, path)), allocation_(std::move(allocation)) {}

  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override;

  const ContainerOpening& Opening() const { return opening_; }

 private:
  ContainerOpening opening_;
  std::shared_ptr<const ContainerAllocation> allocation_;
};

}  // namespace bootlens
