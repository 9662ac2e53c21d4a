// SPDX-License-Identifier: Apache-2.0
#include "files/file_stream.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "diskio/little_endian.h"

namespace bootlens {

// Encodes the records that parent and child exchange and cuts the byte stream between them back
// into frames. A Write function fills a PayloadWriter, SendFrame puts a five-byte header before
// the payload, and at the other end FrameReader yields whole frames whose payload a PayloadReader
// decodes. Fields carry no tags, so a Write function and its Read counterpart must keep the same
// order and widths. Integers are little-endian whatever the host: 258 as 32 bits becomes 2, 1, 0,
// 0. A failed PayloadReader stays failed, so decoders can check once at the end.
void PayloadWriter::U32(uint32_t value) {
  char bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<char>(value >> (8 * i));
  bytes_.append(bytes, sizeof bytes);
}

void PayloadWriter::U64(uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>(value >> (8 * i));
  bytes_.append(bytes, sizeof bytes);
}

// The length goes first and no terminator follows, so the text may hold zero bytes: "ab" takes six
// bytes, 2, 0, 0, 0, 'a', 'b'.
void PayloadWriter::Text(const std::string& text) {
  U32(static_cast<uint32_t>(text.size()));
  bytes_ += text;
}

// No length is written, so these bytes must come last in a payload, where Rest() picks them up.
void PayloadWriter::Bytes(std::span<const uint8_t> bytes) {
  bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool PayloadReader::Take(size_t count) {
  // Comparing with left() avoids the overflow that position_ + count could have. After one failure
  // even Take(0) is refused, so later fields read as zero or empty.
  if (failed_ || count > left()) {
    failed_ = true;
    return false;
  }
  return true;
}

uint8_t PayloadReader::U8() {
  if (!Take(1))
    return 0;
  return bytes_[position_++];
}

uint32_t PayloadReader::U32() {
  if (!Take(4))
    return 0;
  const uint32_t value = ReadLe32(bytes_.data() + position_);
  position_ += 4;
  return value;
}

uint64_t PayloadReader::U64() {
  if (!Take(8))
    return 0;
  const uint64_t value = ReadLe64(bytes_.data() + position_);
  position_ += 8;
  return value;
}

std::string PayloadReader::Text() {
  const uint32_t length = U32();
  if (!Take(length))
    return {};
  std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), length);
  position_ += length;
  return text;
}

// A view into the caller's bytes, not a copy: it must not outlive them.
std::span<const uint8_t> PayloadReader::Rest() {
  std::span<const uint8_t> rest = bytes_.subspan(position_);
  position_ = bytes_.size();
  return rest;
}

void WriteExtents(PayloadWriter& out, std::span<const FileExtent> extents) {
  out.U32(static_cast<uint32_t>(extents.size()));
  for (const FileExtent& extent : extents) {
    out.U64(extent.file_offset);
    out.U64(extent.disk_byte);
    out.U64(extent.length);
  }
}

std::optional<std::vector<FileExtent>> ReadExtents(PayloadReader& in) {
  const uint32_t count = in.U32();
  // An extent takes 24 bytes, three 64-bit fields. Checking before the vector is sized keeps a
  // false count from causing a huge allocation: a count of 3 with 71 bytes left is refused, as 71
  // / 24 is 2.
  if (count > in.left() / 24)
    return std::nullopt;
  std::vector<FileExtent> extents(count);
  for (FileExtent& extent : extents) {
    extent.file_offset = in.U64();
    extent.disk_byte = in.U64();
    extent.length = in.U64();
  }
  // The bound above covers the extents, so this catches a count that could not be read and came
  // back as 0.
  if (in.failed())
    return std::nullopt;
  return extents;
}

void WriteUnreadableRanges(PayloadWriter& out, std::span<const UnreadableRange> ranges) {
  out.U32(static_cast<uint32_t>(ranges.size()));
  for (const UnreadableRange& range : ranges) {
    out.U64(range.first);
    out.U64(range.last);
    out.U32(static_cast<uint32_t>(range.error_number));
  }
}

std::optional<std::vector<UnreadableRange>> ReadUnreadableRanges(PayloadReader& in) {
  const uint32_t count = in.U32();
  // Two 64-bit sectors and a 32-bit errno make 20 bytes a range.
  if (count > in.left() / 20)
    return std::nullopt;
  std::vector<UnreadableRange> ranges(count);
  for (UnreadableRange& range : ranges) {
    range.first = in.U64();
    range.last = in.U64();
    range.error_number = static_cast<int>(in.U32());
    // Both ends are inclusive: equal values mean one sector, and a smaller last would describe no
    // range.
    if (range.last < range.first)
      return std::nullopt;
  }
  if (in.failed())
    return std::nullopt;
  return ranges;
}

std::array<char, 5> FrameHeader(FrameType type, uint32_t length) {
  return {static_cast<char>(type), static_cast<char>(length), static_cast<char>(length >> 8),
          static_cast<char>(length >> 16), static_cast<char>(length >> 24)};
}

void WriteVolume(PayloadWriter& out, const VolumeRecord& volume) {
  out.U64(volume.start_lba);
  out.Text(volume.type);
  out.Text(volume.label);
  out.U32(volume.block_size);
}

std::optional<VolumeRecord> ReadVolume(PayloadReader& in) {
  VolumeRecord volume;
  volume.start_lba = in.U64();
  volume.type = in.Text();
  volume.label = in.Text();
  volume.block_size = in.U32();
  if (in.failed())
    return std::nullopt;
  return volume;
}

namespace {
// Single bits, so they combine: a deleted entry with a known time has flags 3.
enum EntryFlags : uint8_t { kHasModified = 1, kDeleted = 2, kRunsTruncated = 4 };
}

void WriteEntry(PayloadWriter& out, const FileEntry& entry) {
  out.Text(entry.path);
  out.U8(static_cast<uint8_t>(entry.kind));
  out.U8((entry.modified ? kHasModified : 0) | (entry.deleted ? kDeleted : 0) |
         (entry.runs_truncated ? kRunsTruncated : 0));
  out.U64(entry.size);
  // Written even when the time is absent, to keep the layout fixed; kHasModified tells an absent
  // time from a real 0, the start of 1970.
  out.U64(static_cast<uint64_t>(entry.modified.value_or(0)));
  out.U64(entry.id);
  out.U32(static_cast<uint32_t>(entry.runs.size()));
  for (const SectorRun& run : entry.runs) {
    out.U64(run.first);
    out.U64(run.count);
  }
  WriteUnreadableRanges(out, entry.unreadable);
}

std::optional<FileEntry> ReadEntry(PayloadReader& in) {
  FileEntry entry;
  entry.path = in.Text();
  const uint8_t kind = in.U8();
  // Kinds 0 to 3 exist; a larger byte would become a FileKind without an enumerator.
  if (kind > static_cast<uint8_t>(FileKind::kOther))
    return std::nullopt;
  entry.kind = static_cast<FileKind>(kind);
  const uint8_t flags = in.U8();
  entry.size = in.U64();
  const int64_t modified = static_cast<int64_t>(in.U64());
  if (flags & kHasModified)
    entry.modified = modified;
  entry.deleted = flags & kDeleted;
  entry.runs_truncated = flags & kRunsTruncated;
  entry.id = in.U64();
  const uint32_t runs = in.U32();
  // A run takes 16 bytes; as with extents, the count is bounded before memory is taken for it.
  if (runs > in.left() / 16)
    return std::nullopt;
  entry.runs.resize(runs);
  for (SectorRun& run : entry.runs) {
    run.first = in.U64();
    run.count = in.U64();
  }
  // Also covers the fields read before it: failure is sticky, and this call returns nullopt when
  // the reader has failed at any point.
  std::optional<std::vector<UnreadableRange>> unreadable = ReadUnreadableRanges(in);
  if (!unreadable)
    return std::nullopt;
  entry.unreadable = std::move(*unreadable);
  return entry;
}

bool SendFrame(int fd, FrameType type, const std::string& payload) {
  return SendFrame(fd, type,
                   std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()), {});
}

bool SendFrame(int fd, FrameType type, std::span<const uint8_t> head,
               std::span<const uint8_t> tail) {
  std::array<char, 5> header = FrameHeader(type, static_cast<uint32_t>(head.size() + tail.size()));
  iovec parts[3] = {{header.data(), header.size()},
                    {const_cast<uint8_t*>(head.data()), head.size()},
                    {const_cast<uint8_t*>(tail.data()), tail.size()}};
  size_t left = parts[0].iov_len + parts[1].iov_len + parts[2].iov_len;
  iovec* part = parts;
  int part_count = 3;
  // The kernel may take less than all. With parts of 5, 4 and 100 bytes and 7 taken, the header is
  // dropped, the head advances by 2 and 102 bytes remain.
  while (left > 0) {
    msghdr message{};
    message.msg_iov = part;
    message.msg_iovlen = static_cast<size_t>(part_count);
    ssize_t count = sendmsg(fd, &message, MSG_NOSIGNAL);
    // sendmsg works on sockets alone; any other descriptor, such as a pipe, gets the same parts
    // through writev.
    if (count < 0 && errno == ENOTSOCK)
      count = writev(fd, part, part_count);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    left -= static_cast<size_t>(count);
    size_t done = static_cast<size_t>(count);
    // The >= also steps over empty parts, such as the tail in the single-payload overload.
    while (part_count > 0 && done >= part->iov_len) {
      done -= part->iov_len;
      ++part;
      --part_count;
    }
    if (part_count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + done;
      part->iov_len -= done;
    }
  }
  return true;
}

void FrameReader::Append(std::span<const uint8_t> bytes) {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<FrameReader::Frame> FrameReader::Next() {
  const size_t available = buffer_.size() - start_;
  if (broken_ || available < 5)
    return std::nullopt;
  const uint8_t* header = buffer_.data() + start_;
  const uint32_t length = ReadLe32(header + 1);
  // Checked before waiting for the payload, so a false length cannot make the buffer grow. Once
  // broken, the reader yields nothing more, since the next frame's start is unknown.
  if (length > kMaxFramePayload || header[0] == 0 ||
      header[0] > static_cast<uint8_t>(kLastFrameType)) {
    broken_ = true;
    return std::nullopt;
  }
  // The header stays unconsumed until the payload is whole: a length of 10 needs 15 bytes, so with
  // 12 the next call starts over.
  if (available < 5 + static_cast<size_t>(length))
    return std::nullopt;
  Frame frame{static_cast<FrameType>(header[0]),
              std::vector<uint8_t>(header + 5, header + 5 + length)};
  start_ += 5 + length;
  // Shifting the rest down costs time, so it waits until over 1 MiB is consumed and that is more
  // than half the buffer; fewer bytes are then moved than dropped.
  if (start_ > (1u << 20) && start_ * 2 > buffer_.size()) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(start_));
    start_ = 0;
  }
  return frame;
}

}  // namespace bootlens
