// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "diskio/container_format.h"

namespace bootlens {

// One container opened read-only through its library: the disk it holds, byte for byte.
class ContainerImage {
 public:
  virtual ~ContainerImage() = default;

  // The size of the disk the container holds (its virtual size), not of the file.
  virtual uint64_t MediaSize() const = 0;

  // Reads destination.size() bytes of the disk at `byte_offset`, all within MediaSize():
  // 0, or EIO when the container cannot serve them (a cut file, a corrupt cluster or chunk).
  // Never answers with zeros in place of what it could not read.
  virtual int ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) = 0;
};

// The outcome of opening a container: the image, or the errno and the user's text of why not
// (naming the path and the library's own words).
struct ContainerOpening {
  std::unique_ptr<ContainerImage> image;
  int error_number = 0;
  std::string failure;
};

// Opens `path` as a container of `format` (not kNone) read-only. Refused, each with its
// reason: a library that cannot be loaded (ELIBACC), a header the library rejects (EINVAL),
// an image that needs another file Bootlens does not read (a backing or parent file,
// EOPNOTSUPP).
ContainerOpening OpenContainerImage(ContainerFormat format, const std::string& path);

ContainerOpening OpenQcowImage(const std::string& path);
ContainerOpening OpenVmdkImage(const std::string& path);
ContainerOpening OpenVhdiImage(const std::string& path, ContainerFormat format);
ContainerOpening OpenEwfImage(const std::string& path);

// Helpers for the openers: the refusals they share.
ContainerOpening LibraryMissing(const std::string& library_failure);
ContainerOpening HeaderRefused(const std::string& path, ContainerFormat format,
                               const std::string& library_error);
ContainerOpening NeedsOtherFile(const std::string& path, const std::string& what,
                                const std::string& other);

}  // namespace bootlens
