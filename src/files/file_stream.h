// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_records.h"

namespace bootlens {

// What the parent and the child process of a listing or copy send each other over a socket:
// frames of a type byte, a 32-bit little-endian length and that many bytes of payload.
enum class FrameType : uint8_t {
  kVolume = 1,   // VolumeRecord
  kOpenFailed,   // text: why the file system did not open
  kEntry,        // FileEntry (listing; directories of a copy)
  kError,        // text: a directory or file that could not be read
  kUnreadable,   // first, last sector, errno: entered into the parent's ledger
  kFileBegin,    // FileEntry: a file's content follows
  kFileData,     // offset in the file, bytes
  kFileEnd,      // FileEntry with its damage after the read, bytes that could not be read
  kDone,         // the child finished
  kNotice,       // text: a name shown otherwise than the file system holds it
  kFileExtents,  // pieces of a file's content for the parent to copy from the disk itself
  kReadRequest,  // byte offset and length of the disk the child needs
  // Sent by the parent:
  kLimits,           // FileIsolationLimits, before anything else
  kKnownUnreadable,  // runs of sectors the parent's ledger already holds
  kJob,              // what to walk (child_job.h); the child starts on it
  kReadReply,        // the answer to kReadRequest
};
constexpr FrameType kLastFrameType = FrameType::kReadReply;

// The parent refuses larger frames: a child that sends one is broken.
constexpr uint32_t kMaxFramePayload = 4u << 20;

// Builds a payload.
class PayloadWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void U32(uint32_t value);
  void U64(uint64_t value);
  void Text(const std::string& text);
  void Bytes(std::span<const uint8_t> bytes);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads a payload; every read is bounded by what is left, and a short payload sets failed.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t U8();
  uint32_t U32();
  uint64_t U64();
  std::string Text();
  std::span<const uint8_t> Rest();
  bool failed() const { return failed_; }
  size_t left() const { return bytes_.size() - position_; }

 private:
  bool Take(size_t count);
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool failed_ = false;
};

// A piece of a file's content that lies as it is on the disk: `length` bytes at `disk_byte`
// are the file's bytes from `file_offset`.
struct FileExtent {
  uint64_t file_offset = 0;
  uint64_t disk_byte = 0;
  uint64_t length = 0;
};
constexpr size_t kExtentsPerFrame = 65536;

void WriteExtents(PayloadWriter& out, std::span<const FileExtent> extents);
// nullopt when the payload is malformed.
std::optional<std::vector<FileExtent>> ReadExtents(PayloadReader& in);

// A count, then each run of unreadable sectors (first, last, errno): an entry's damage, and the
// ledger the parent hands its child. Reading refuses a count past the payload and a run whose
// last sector comes before its first.
void WriteUnreadableRanges(PayloadWriter& out, std::span<const UnreadableRange> ranges);
std::optional<std::vector<UnreadableRange>> ReadUnreadableRanges(PayloadReader& in);

// The five bytes before a frame's payload: its type and the payload's length.
std::array<char, 5> FrameHeader(FrameType type, uint32_t length);

void WriteVolume(PayloadWriter& out, const VolumeRecord& volume);
std::optional<VolumeRecord> ReadVolume(PayloadReader& in);
void WriteEntry(PayloadWriter& out, const FileEntry& entry);
std::optional<FileEntry> ReadEntry(PayloadReader& in);

// Writes one frame to `fd` whole; false when the other side has gone (never SIGPIPE).
bool SendFrame(int fd, FrameType type, const std::string& payload);
// The same with the payload in two pieces, sent without joining them (a read's answer: its
// status, then the bytes as they were read).
bool SendFrame(int fd, FrameType type, std::span<const uint8_t> head,
               std::span<const uint8_t> tail);

// Collects the bytes of the pipe and cuts them into frames.
class FrameReader {
 public:
  struct Frame {
    FrameType type;
    std::vector<uint8_t> payload;
  };
  void Append(std::span<const uint8_t> bytes);
  // The next whole frame, if one arrived. Sets broken on a frame past kMaxFramePayload.
  std::optional<Frame> Next();
  bool broken() const { return broken_; }
  bool Pending() const { return !buffer_.empty(); }

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  bool broken_ = false;
};

}  // namespace bootlens
