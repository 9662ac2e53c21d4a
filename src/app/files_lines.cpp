// SPDX-License-Identifier: Apache-2.0
#include "app/files_lines.h"

#include <ctime>

#include "diskmap/iec_size.h"
#include "files/file_entry_text.h"

namespace bootlens {
namespace {

// Turns the results of the Files tab's listing and copy commands into the text the window shows:
// table cells, the volume line, the progress bar and the closing summary. The functions only read
// the records they are given and keep no state. Optional parts are appended only when present, so
// a plain success stays short.
std::string Counted(uint64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> FilesColumnTitles() {
  return {"Name", "Size", "Modified (UTC)", "Kind", "Flags"};
}

std::string FilesEntryName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash is returned whole, and one that ends in a slash gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> FilesEntryCells(const FileEntry& entry) {
  std::string flags;
  if (entry.deleted)
    flags = "deleted";
  if (entry.Damaged())
    flags += (flags.empty() ? "" : ", ") + std::string("damaged");
  return {FilesEntryName(entry.path),
          entry.kind == FileKind::kDirectory ? "" : std::to_string(entry.size),
          entry.modified ? UtcTimeText(*entry.modified) : "-", FileKindName(entry.kind), flags};
}

std::string FilesVolumeText(const DiskContext& disk, const DirectoryListing& listing) {
  // For a volume that did not open, the library's own error text is preferred. The general
  // sentence stands in when there is none, with the reason for the stop added if one is known.
  if (!listing.outcome.opened) {
    if (!listing.outcome.open_error.empty())
      return listing.outcome.open_error;
    return "No file system could be opened at sector " + std::to_string(listing.start) + " of " +
           disk.location + (listing.outcome.stopped ? ": " + *listing.outcome.stopped : "");
  }
  std::string text;
  if (listing.volume) {
    text = listing.volume->type;
    if (!listing.volume->label.empty())
      text += " \"" + listing.volume->label + "\"";
    text += " at sector " + std::to_string(listing.start) + " of " + disk.location + ", " +
            std::to_string(listing.volume->block_size) + "-byte blocks";
  }
  text += "; " + listing.path + ": " + Counted(listing.entries.size(), "entry", "entries");
  if (listing.outcome.cancelled)
    text += "; cancelled";
  if (listing.outcome.stopped)
    text += "; " + *listing.outcome.stopped;
  for (const std::string& error : listing.errors)
    text += "; " + error;
  return text;
}

int FilesCopyProgressPermille(const FilesCopyProgress& p) {
  if (p.counting)
    return 0;
  // With only empty files to copy, bytes cannot measure progress and would mean dividing by zero,
  // so files are counted: 3 of 4 give 750. With no files at all the bar stays at 0.
  if (p.total_bytes == 0)
    return p.total_files == 0 ? 0 : static_cast<int>(1000 * p.done.files_done / p.total_files);
  // The cap keeps the bar at 1000 at most if more bytes are done than were counted. Below that,
  // 300 of 700 bytes give 428.
  const uint64_t done = std::min(p.done.bytes_done, p.total_bytes);
  return static_cast<int>(done * 1000 / p.total_bytes);
}

std::string FilesCopyProgressText(const FilesCopyProgress& p) {
  if (p.counting)
    return "Counting the files to copy ...";
  // Dividing the permille by 10 drops the last digit, so 428 shows as 42% and the text agrees with
  // the bar.
  std::string text = std::to_string(FilesCopyProgressPermille(p) / 10) + "% - " +
                     std::to_string(p.done.files_done) + " of " +
                     Counted(p.total_files, "file", "files") + ", " + IecSize(p.done.bytes_done) +
                     " of " + IecSize(p.total_bytes);
  if (!p.done.current_path.empty())
    text += " - " + p.done.current_path;
  return text;
}

std::string FilesCopySummary(const DiskContext& disk, const FilesCopyReport& report) {
  const ExtractOutcome& o = report.outcome;
  // A refused copy or a volume that did not open ends the summary here, since the counts below
  // would say nothing.
  if (!o.refused.empty())
    return "Nothing copied: " + o.refused;
  if (!o.open_error.empty())
    return "Nothing copied: " + o.open_error;
  std::string text = "Copied " + Counted(o.files_written, "file", "files") + " (" +
                     IecSize(report.bytes_written) + ") to " + report.destination + "; " +
                     std::to_string(o.files_damaged) + " damaged, " +
                     Counted(o.errors, "error", "errors");
  if (o.destination_full)
    text += "; the destination is full: the copy stopped";
  if (o.cancelled)
    text += "; cancelled";
  if (o.stopped)
    text += "; " + *o.stopped;
  text += ".";
  for (const ExtractedFile& file : report.damaged) {
    text += "\nDamaged: ";
    // When the entry itself records damage, the text can describe it by means of the disk;
    // otherwise only the path and the fact that parts were zeroed are known.
    if (file.entry.Damaged())
      text += FileDamageText(disk, file.entry) + "; written with zeros there";
    else
      text += file.entry.path + ": parts could not be read and were written as zeros";
    if (!file.written_to.empty())
      text += " (" + file.written_to + ")";
  }
  for (const std::string& notice : report.notices)
    text += "\n" + notice;
  return text;
}

}  // namespace bootlens
