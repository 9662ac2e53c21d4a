// SPDX-License-Identifier: Apache-2.0
#include "files/file_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "diskio/system_error.h"
#include "files/aligned_buffer.h"
#include "files/child_job.h"
#include "files/child_results.h"
#include "files/destination_guard.h"
#include "files/destination_tree.h"
#include "files/isolated_child.h"

namespace bootlens {
namespace {

// Bytes of a piece read from the disk and written at once.
constexpr size_t kCopyPiece = 1 << 20;

// The parent's side of a copy: turns the child's frames into files under the destination.
class CopyWriter {
 public:
  // Keeps references to the request, sink and outcome, so they must outlive the writer.
  CopyWriter(const DiskContext& disk, uint64_t start_lba, const ExtractRequest& request,
             ExtractSink& sink, ExtractOutcome& outcome, const std::atomic<bool>* cancel)
      : disk_(disk),
        cancel_(cancel),
        start_lba_(start_lba),
        request_(request),
        sink_(sink),
        outcome_(outcome),
        tree_(request.destination, [this](const std::string& text) { sink_.OnNotice(text); }) {}

  // Closes a file still open when the copy is left by an exception; after Finish() there is none.
  ~CopyWriter() { CloseCurrent(); }

  // Returns false only when the destination is full or the copy is cancelled. A frame that does
  // not decode is passed over, and trouble with a single file is counted while the copy goes on.
  bool OnFrame(const FrameReader::Frame& frame) {
    PayloadReader in(frame.payload);
    switch (frame.type) {
      case FrameType::kVolume:
        if (auto volume = ReadVolume(in)) {
          outcome_.opened = true;
          sink_.OnVolume(*volume);
        }
        return true;
      case FrameType::kOpenFailed:
        outcome_.open_error = OpenFailureText(disk_, start_lba_, in.Text());
        return true;
      case FrameType::kUnreadable:
        MergeUnreadable(disk_, frame.payload);
        return true;
      case FrameType::kError:
        ++outcome_.errors;
        sink_.OnNotice(in.Text());
        return true;
      case FrameType::kNotice:
        sink_.OnNotice(in.Text());
        return true;
      case FrameType::kEntry:
        if (auto entry = ReadEntry(in))
          OnOtherEntry(*entry);
        return true;
      case FrameType::kFileBegin:
        if (auto entry = ReadEntry(in))
          return BeginFile(std::move(*entry));
        return true;
      case FrameType::kFileData:
        // Content comes in two ways: as bytes the child sends here, or as kFileExtents, places on
        // the disk that CopyExtents() reads itself.
        return WriteData(in);
      case FrameType::kFileEnd:
        if (auto entry = ReadEntry(in))
          return EndFile(std::move(*entry), in.U64());
        return true;
      case FrameType::kFileExtents:
        return CopyExtents(in);
      case FrameType::kDone:
      case FrameType::kReadRequest:
      case FrameType::kLimits:
      case FrameType::kKnownUnreadable:
      case FrameType::kJob:
      case FrameType::kReadReply:
        return true;
    }
    return true;
  }

  // The child ended with a file half written: what arrived stays, counted as damaged.
  void Finish() {
    // A file is still open here when its kFileEnd never came, for example after a cancel. Full()
    // has closed and counted its own file, so that one is not counted twice.
    if (current_fd_ >= 0) {
      sink_.OnNotice(current_.path + ": copy cut short at " + current_to_);
      ++outcome_.files_damaged;
      CloseCurrent();
    }
    // Runs after the last file is written, because creating entries changes a directory's time.
    tree_.ApplyDirectoryTimes();
  }

 private:
  void OnOtherEntry(const FileEntry& entry) {
    // Deleted entries are dropped without a notice unless they were asked for.
    if (entry.deleted && !request_.include_deleted)
      return;
    if (entry.kind == FileKind::kDirectory) {
      // The directory may exist already as the parent of an earlier file; the same destination
      // path then comes back.
      if (auto written = tree_.Directory(entry.path)) {
        if (entry.modified)
          tree_.KeepDirectoryTime(*written, *entry.modified);
        sink_.OnWritten({entry, *written, true});
      } else {
        ++outcome_.errors;
      }
      return;
    }
    if (!entry.deleted)
      sink_.OnNotice(entry.path + ": not copied (" +
                     (entry.kind == FileKind::kLink
                          ? "a symbolic link"
                          : std::string("not a regular file: ") + FileKindName(entry.kind)) +
                     ")");
  }

  bool BeginFile(FileEntry entry) {
    // A begin frame may follow a file that had no end frame; its descriptor must not be lost.
    CloseCurrent();
    DestinationTree::NewFile file = tree_.CreateFile(entry.path);
    if (file.fd < 0) {
      // A full disk would fail the later files too, so it ends the copy. Other errors cost this
      // file alone: current_fd_ stays -1, and its data and end frames are then ignored.
      if (file.error_number == ENOSPC)
        return Full(entry.path);
      sink_.OnNotice(entry.path + ": not written" +
                     (file.path.empty() ? std::string() : " to " + file.path) + ": " +
                     std::strerror(file.error_number));
      ++outcome_.errors;
      skipping_ = true;
      return true;
    }
    skipping_ = false;
    // These two belong to one file; kept over, they would charge the last file's damage to this
    // one.
    copied_sectors_.clear();
    copied_missing_ = 0;
    current_fd_ = file.fd;
    current_to_ = file.path;
    current_ = std::move(entry);
    progress_.current_path = current_.path;
    sink_.OnProgress(progress_);
    return true;
  }

  bool WriteData(PayloadReader& in) {
    const uint64_t offset = in.U64();
    const std::span<const uint8_t> bytes = in.Rest();
    // An offset that could not be read must not reach pwrite().
    if (current_fd_ < 0 || in.failed())
      return true;
    return WriteAt(offset, bytes);
  }

  // Writes bytes of the current file; false when the destination is full.
  bool WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    size_t written = 0;
    // pwrite() may take fewer bytes than asked, so the rest is sent again from where it stopped.
    while (written < bytes.size()) {
      const ssize_t count = pwrite(current_fd_, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(offset + written));
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0 || count == 0) {
        // A count of 0 sets no errno and would repeat forever, so it is taken as a full disk.
        const int error_number = count < 0 ? errno : ENOSPC;
        if (error_number == ENOSPC || error_number == EDQUOT)
          return Full(current_.path);
        sink_.OnNotice(current_.path + ": not written to " + current_to_ + ": " +
                       std::strerror(error_number));
        ++outcome_.errors;
        // Closing sets current_fd_ to -1, which ends the piece loop in CopyExtents() and makes
        // later frames of this file pass unused. What was written stays.
        CloseCurrent();
        return true;
      }
      written += static_cast<size_t>(count);
    }
    progress_.bytes_done += bytes.size();
    sink_.OnProgress(progress_);
    return true;
  }

  // Copies pieces of the current file straight from the disk: the child found where they lie,
  // the reads are this process's own. An unreadable sector stays zeros in the file, lands in
  // the ledger and makes the file damaged.
  bool CopyExtents(PayloadReader& in) {
    const std::optional<std::vector<FileExtent>> extents = ReadExtents(in);
    if (!extents || current_fd_ < 0)
      return true;
    const uint64_t sector_size = disk_.logical_sector_size;
    // Opened at the first extents and kept for the files that follow.
    if (!session_)
      session_ = disk_.OpenReadSession();
    for (const FileExtent& extent : *extents) {
      if (extent.file_offset >= current_.size || extent.length == 0)
        continue;
      // An extent may reach past the end of the file. With a size of 5000, an extent of 4096 bytes
      // at offset 4096 gives 904 bytes.
      const uint64_t length = std::min(extent.length, current_.size - extent.file_offset);
      for (uint64_t done = 0; done < length && current_fd_ >= 0;) {
        if (cancel_ != nullptr && cancel_->load())
          return false;  // a large file is many pieces: the copy stops within one
        const uint64_t byte = extent.disk_byte + done;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, length - done));
        // The piece is widened to whole sectors and `lead` finds it again in the buffer. With
        // 512-byte sectors, 100 bytes at byte 1000 lie in sectors 1 to 2: 1024 bytes are read and
        // the piece starts at 488.
        const uint64_t first = byte / sector_size;
        const uint64_t last = (byte + piece - 1) / sector_size;
        const uint64_t lead = byte % sector_size;
        // Whole sectors, so that a failing one is retried alone and named.
        const std::span<uint8_t> buffer =
            buffer_.Bytes(static_cast<size_t>((last - first + 1) * sector_size));
        const RawReadResult read = disk_.ReadSectors(*session_, first, buffer);
        NoteSectors(first, last - first + 1);
        if (read.error_number != 0) {
          uint64_t lost = 0;
          // The ledger tells which sectors of this piece are bad. They count in full even where
          // the file uses only part of them; EndFile() only asks whether the sum is zero.
          for (const UnreadableRange& range : disk_.unreadable->RangesIn(first, last - first + 1))
            lost += range.Count() * sector_size;
          if (lost == 0) {
            // Failed without a sector to name (the disk ended, or went away): nothing past
            // what was read is data.
            const size_t good = std::min<size_t>(read.bytes_read, buffer.size());
            std::fill(buffer.begin() + static_cast<ptrdiff_t>(good), buffer.end(), 0);
            lost = buffer.size() - good;
          }
          copied_missing_ += lost;
        }
        if (!WriteAt(extent.file_offset + done,
                     std::span<const uint8_t>(buffer).subspan(static_cast<size_t>(lead), piece)))
          return false;
        done += piece;
      }
    }
    return true;
  }

  void NoteSectors(uint64_t first, uint64_t count) {
    // Joins a piece to the run before it when it starts right where that run ends: 100-107
    // followed by 108-115 becomes one run of 16 sectors.
    if (!copied_sectors_.empty() &&
        copied_sectors_.back().first + copied_sectors_.back().count == first)
      copied_sectors_.back().count += count;
    else
      copied_sectors_.push_back({first, count});
  }

  // The damage of a file whose pieces this process read: what the ledger now holds of them.
  void AddDamage(FileEntry& entry) const {
    // The child did not read these sectors, so its list is replaced by what the ledger holds, up
    // to kMaxRunsPerEntry ranges.
    entry.unreadable.clear();
    for (const SectorRun& run : copied_sectors_) {
      for (const UnreadableRange& range : disk_.unreadable->RangesIn(run.first, run.count)) {
        if (entry.unreadable.size() < kMaxRunsPerEntry)
          entry.unreadable.push_back(range);
      }
    }
  }

  bool EndFile(FileEntry entry, uint64_t missing) {
    if (current_fd_ < 0 || entry.path != current_.path)
      return true;  // its beginning was not written
    // Empty when the content came as bytes from the child; its own list and count then stand.
    if (!copied_sectors_.empty()) {
      AddDamage(entry);
      missing += copied_missing_;
    }
    // Unread parts and empty files: the length the file system gives, zeros where unread.
    if (ftruncate(current_fd_, static_cast<off_t>(entry.size)) != 0) {
      if (errno == ENOSPC || errno == EDQUOT)
        return Full(entry.path);
    }
    if (entry.modified) {
      const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*entry.modified), 0}};
      futimens(current_fd_, times);
    }
    // Worked out before `entry` is moved from in the next line.
    const bool whole = missing == 0 && !entry.Damaged();
    ExtractedFile written{std::move(entry), current_to_, whole};
    if (close(current_fd_) != 0 && (errno == ENOSPC || errno == EDQUOT)) {
      // The descriptor is given up even when close() fails, so it is marked gone before Full(),
      // which would otherwise close it again.
      current_fd_ = -1;
      return Full(written.entry.path);
    }
    current_fd_ = -1;
    ++outcome_.files_written;
    if (!whole)
      ++outcome_.files_damaged;
    ++progress_.files_done;
    sink_.OnWritten(written);
    sink_.OnProgress(progress_);
    return true;
  }

  // Its result is false in every case, so that callers can return it straight to OnFrame(). An
  // open file is counted as damaged and keeps the part already written.
  bool Full(const std::string& path) {
    outcome_.destination_full = true;
    sink_.OnNotice(request_.destination + ": the disk is full; the copy stopped at " + path);
    if (current_fd_ >= 0) {
      ++outcome_.files_damaged;
      CloseCurrent();
    }
    return false;
  }

  void CloseCurrent() {
    if (current_fd_ >= 0)
      close(current_fd_);
    current_fd_ = -1;
  }

  const DiskContext& disk_;
  const std::atomic<bool>* cancel_;
  uint64_t start_lba_;
  const ExtractRequest& request_;
  ExtractSink& sink_;
  ExtractOutcome& outcome_;
  DestinationTree tree_;
  // Describes the open file and has meaning only while current_fd_ is not -1.
  FileEntry current_;
  std::string current_to_;
  int current_fd_ = -1;
  bool skipping_ = false;
  // Totals over the whole copy; they are not reset between files.
  ExtractProgress progress_;
  // The pieces of the current file read here, and the bytes of them that could not be.
  std::vector<SectorRun> copied_sectors_;
  uint64_t copied_missing_ = 0;
  std::unique_ptr<ReadSession> session_;
  AlignedBuffer buffer_;
};

}  // namespace

ExtractOutcome ExtractFiles(const DiskContext& disk, uint64_t start_lba,
                            const ExtractRequest& request, ExtractSink& sink,
                            const std::atomic<bool>* cancel) {
  ExtractOutcome outcome;
  // Checked before the child's work is launched, so a refused destination gets nothing written.
  outcome.refused = DestinationRefusal(disk, request.destination);
  if (!outcome.refused.empty())
    return outcome;
  VolumeWalkRequest walk;
  walk.paths = request.paths;
  walk.recursive = true;
  walk.copy_content = true;
  walk.include_deleted = request.include_deleted;
  CopyWriter writer(disk, start_lba, request, sink, outcome, cancel);
  const ChildEnd end = RunIsolated(
      request.limits, "copy", LaunchFor(disk, start_lba, walk, request.started_child),
      [&](const FrameReader::Frame& frame) { return writer.OnFrame(frame); }, cancel);
  // Has to run before the outcome is returned: it may still add a damaged file, and it sets the
  // directory times.
  writer.Finish();
  // A stop caused by a full disk is reported as that, not as a cancel.
  outcome.cancelled = end.cancelled && !outcome.destination_full;
  outcome.stopped = end.stopped;
  // Neither a volume nor an open failure was reported, so the reason the child stopped, if there
  // is one, stands in.
  if (!outcome.opened && outcome.open_error.empty())
    outcome.open_error = OpenFailureText(disk, start_lba, end.stopped.value_or("no reason given"));
  return outcome;
}

}  // namespace bootlens
