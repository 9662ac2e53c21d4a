// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bootlens {

// What the system's own records say of a drive, without reading its medium. open_error is
// the errno of finding/opening the drive; request_error that of asking for the texts.
struct IdentityAnswer {
  int open_error = 0;
  int request_error = 0;
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;
};

// The texts a block device node answers, from the kernel's records of it: finding the node
// needs no right to read the medium, as a query-only open would.
IdentityAnswer QueryBlockDeviceIdentity(const std::string& node);

// The texts of a disk image file, from its directory entry alone: a file without read
// permission still answers (its sector reads then say why not); a directory, FIFO, socket or
// character device fails as no disk.
IdentityAnswer QueryImageFileIdentity(const std::string& path);

// The texts an image answers for vendor, product and serial: what it is, its file name and
// its size in bytes (no serial when the size is unknown).
IdentityAnswer ImageIdentityTexts(const std::string& path, std::optional<uint64_t> size_bytes);

}  // namespace bootlens
