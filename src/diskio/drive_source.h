// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace bootlens {

class RescueMappedSource;

enum class DriveKind { kBlockDevice, kImageFile, kScripted };

// Outcome of one positioned read: an errno (0 on success) and the bytes transferred.
// open_failed: the drive could not be opened, so nothing was read; source_ended: the image or
// device ends before the bytes asked for (error_number ENODATA). Neither says anything of the
// medium.
struct RawReadResult {
  int error_number = 0;
  uint32_t bytes_read = 0;
  bool open_failed = false;
  bool source_ended = false;
};

// Outcome of asking a source for its size in bytes.
struct SizeResult {
  int error_number = 0;
  uint64_t bytes = 0;
};

// The sector sizes a source has of its own (block devices). logical 0: the source has none
// and its reader decides (image files).
struct SectorSizeAnswer {
  int error_number = 0;
  uint32_t logical = 0;
  uint32_t physical = 0;
};

// A run of bytes of a source that may hold data: [first, end). Empty (first == end) when
// nothing but holes lies ahead.
struct DataRun {
  uint64_t first = 0;
  uint64_t end = 0;
};

// The reads of one command that come in a burst (an extended chain of a thousand boot
// records): one read-only open for all of them, closed when the session goes. Every read
// answers as DriveSource::ReadAt does; a failed open fails each read with its errno.
class ReadSession {
 public:
  virtual ~ReadSession() = default;
  virtual RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) = 0;
};

// One drive as the catalogue knows it: a block device node, an image file or, in tests, a
// scripted fake. Every operation opens the source read-only, does its work and closes it
// again; a source never keeps a handle between commands (a read session lives for one) and
// never writes. It only reads: the drive's identity and device requests are reached apart,
// from where the drive is (drives/drive_device.h).
class DriveSource {
 public:
  virtual ~DriveSource() = default;

  // The device node or file the drive number stands for.
  virtual std::string Location() const = 0;
  virtual DriveKind Kind() const = 0;

  // Reads destination.size() bytes at `byte_offset`. A read that ends early because the
  // source ends there fails with ENODATA and reports the bytes it did transfer.
  virtual RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const = 0;

  // A session for a burst of reads. Sources without a handle of their own to keep answer each
  // of its reads with ReadAt.
  virtual std::unique_ptr<ReadSession> OpenReadSession() const;

  // A session whose reads bypass the system's cache where the source can (block devices:
  // O_DIRECT), for reading single sectors of `sector_size` bytes: a buffered read fails a
  // whole cache page for one bad sector in it. Other sources answer as OpenReadSession.
  virtual std::unique_ptr<ReadSession> OpenUncachedSession(uint32_t sector_size) const;

  // Whether a drive that was there has gone (unplugged, its node removed). Asked only after a
  // read failed.
  virtual bool Vanished() const { return false; }

  // The first run of bytes in [byte_offset, end) that may hold data. Sparse image files
  // answer from their file system's record of holes, so that a search of a mostly empty
  // 2 TiB image reads only what was written; other sources say that all of it is data.
  virtual DataRun NextData(uint64_t byte_offset, uint64_t end) const { return {byte_offset, end}; }

  // Whether the source can be opened at all (without reading): 0 or the errno of the open.
  virtual int CheckOpen() const = 0;

  virtual SizeResult QuerySize() const = 0;

  // The logical and physical sector sizes the source itself reports, if it has any.
  virtual SectorSizeAnswer QuerySectorSizes() const { return {}; }

  // The image read through a ddrescue mapfile, when this source is one.
  virtual const RescueMappedSource* RescueMapped() const { return nullptr; }

  // The container format the disk is read through ("qcow2", "vmdk", "vhd", "vhdx", "e01");
  // empty for raw images and devices.
  virtual std::string ContainerName() const { return ""; }

  // Why the source cannot be opened, beyond its errno, when the source has more to say (a
  // container whose header its library refuses); empty otherwise.
  virtual std::string OpenFailureText() const { return ""; }
};

}  // namespace bootlens
