// SPDX-License-Identifier: Apache-2.0
#include "files/file_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "diskio/system_error.h"
#include "files/child_results.h"
#include "files/destination_guard.h"
#include "files/destination_tree.h"
#include "files/isolated_child.h"
#include "files/volume_walk.h"

namespace bootlens {
namespace {

// The parent's side of a copy: turns the child's frames into files under the destination.
class CopyWriter {
 public:
  CopyWriter(const DiskContext& disk, uint64_t start_lba, const ExtractRequest& request,
             ExtractSink& sink, ExtractOutcome& outcome)
      : disk_(disk),
        start_lba_(start_lba),
        request_(request),
        sink_(sink),
        outcome_(outcome),
        tree_(request.destination, [this](const std::string& text) { sink_.OnNotice(text); }) {}

  ~CopyWriter() { CloseCurrent(); }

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
        return WriteData(in);
      case FrameType::kFileEnd:
        if (auto entry = ReadEntry(in))
          return EndFile(std::move(*entry), in.U64());
        return true;
      case FrameType::kDone:
        return true;
    }
    return true;
  }

  // The child ended with a file half written: what arrived stays, counted as damaged.
  void Finish() {
    if (current_fd_ >= 0) {
      sink_.OnNotice(current_.path + ": copy cut short at " + current_to_);
      ++outcome_.files_damaged;
      CloseCurrent();
    }
    tree_.ApplyDirectoryTimes();
  }

 private:
  void OnOtherEntry(const FileEntry& entry) {
    if (entry.deleted && !request_.include_deleted)
      return;
    if (entry.kind == FileKind::kDirectory) {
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
    CloseCurrent();
    DestinationTree::NewFile file = tree_.CreateFile(entry.path);
    if (file.fd < 0) {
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
    if (current_fd_ < 0 || in.failed())
      return true;
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t count = pwrite(current_fd_, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(offset + written));
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0 || count == 0) {
        const int error_number = count < 0 ? errno : ENOSPC;
        if (error_number == ENOSPC || error_number == EDQUOT)
          return Full(current_.path);
        sink_.OnNotice(current_.path + ": not written to " + current_to_ + ": " +
                       std::strerror(error_number));
        ++outcome_.errors;
        CloseCurrent();
        return true;
      }
      written += static_cast<size_t>(count);
    }
    progress_.bytes_done += bytes.size();
    sink_.OnProgress(progress_);
    return true;
  }

  bool EndFile(FileEntry entry, uint64_t missing) {
    if (current_fd_ < 0 || entry.path != current_.path)
      return true;  // its beginning was not written
    // Unread parts and empty files: the length the file system gives, zeros where unread.
    if (ftruncate(current_fd_, static_cast<off_t>(entry.size)) != 0) {
      if (errno == ENOSPC || errno == EDQUOT)
        return Full(entry.path);
    }
    if (entry.modified) {
      const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*entry.modified), 0}};
      futimens(current_fd_, times);
    }
    const bool whole = missing == 0 && !entry.Damaged();
    ExtractedFile written{std::move(entry), current_to_, whole};
    if (close(current_fd_) != 0 && (errno == ENOSPC || errno == EDQUOT)) {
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
  uint64_t start_lba_;
  const ExtractRequest& request_;
  ExtractSink& sink_;
  ExtractOutcome& outcome_;
  DestinationTree tree_;
  FileEntry current_;
  std::string current_to_;
  int current_fd_ = -1;
  bool skipping_ = false;
  ExtractProgress progress_;
};

}  // namespace

ExtractOutcome ExtractFiles(const DiskContext& disk, uint64_t start_lba,
                            const ExtractRequest& request, ExtractSink& sink,
                            const std::atomic<bool>* cancel) {
  ExtractOutcome outcome;
  outcome.refused = DestinationRefusal(disk, request.destination);
  if (!outcome.refused.empty())
    return outcome;
  VolumeWalkRequest walk;
  walk.paths = request.paths;
  walk.recursive = true;
  walk.copy_content = true;
  walk.include_deleted = request.include_deleted;
  CopyWriter writer(disk, start_lba, request, sink, outcome);
  const ChildEnd end = RunIsolated(
      request.limits, "copy", [&](int fd) { WalkVolume(disk, start_lba, walk, fd); },
      [&](const FrameReader::Frame& frame) { return writer.OnFrame(frame); }, cancel);
  writer.Finish();
  outcome.cancelled = end.cancelled && !outcome.destination_full;
  outcome.stopped = end.stopped;
  if (!outcome.opened && outcome.open_error.empty())
    outcome.open_error = OpenFailureText(disk, start_lba, end.stopped.value_or("no reason given"));
  return outcome;
}

}  // namespace bootlens
