// SPDX-License-Identifier: Apache-2.0
#include "cli/files_report.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "cli/read_failure_lines.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_json.h"
#include "files/child_job.h"
#include "files/file_entry_text.h"
#include "files/file_extraction.h"
#include "files/file_listing.h"
#include "sectorview/lba_expression.h"
#include "text/terminal_safe_buffer.h"

namespace bootlens {

namespace {

using nlohmann::json;

// The disk and the volume start a --files or --extract names.
struct ChosenVolume {
  // Stays empty only when the drive could not be opened, and then status is 1; the callers return
  // on a non-zero status before they dereference it.
  std::optional<DiskContext> disk;
  uint64_t start_lba = 0;
  std::string path = "/";
  int status = 0;  // when not 0, the reason is said on err
};

// Turns the WHERE of an option into a sector in three steps: open the drive, build the map that
// names such as p2 are looked up in, check the range. The first step that fails sets status and
// returns, and the callers pass that number on as their exit status. option_name only words the
// messages.
ChosenVolume ChooseVolume(const ReportOptions& options, const std::string& option_name,
                          const VolumeArgument& where, std::ostream& err) {
  ChosenVolume chosen;
  chosen.path = where.path;
  chosen.disk = ActiveCatalogue().OpenContext(options.drive);
  if (!chosen.disk) {
    ExplainMissingDrive(err, options.drive);
    chosen.status = 1;
    return chosen;
  }
  // Where the volume starts is all the map gives here.
  const DiskMap map = BuildDiskMap(*chosen.disk, DiskMapDepth::kTablesOnly);
  const LbaChoice choice = ParseLba(where.where, map);
  if (!choice.lba) {
    err << "bootlens-report: " << option_name << ": " << choice.error << '\n';
    chosen.status = 2;
    return chosen;
  }
  const uint64_t sectors = chosen.disk->SectorCount();
  // A sector count of 0 skips the check, which also keeps `sectors - 1` from wrapping around. With
  // 2048 sectors, 2047 is accepted and 2048 is refused with "last sector, 2047".
  if (sectors != 0 && *choice.lba >= sectors) {
    err << "bootlens-report: " << option_name << ": sector " << *choice.lba
        << " lies past the disk's last sector, " << sectors - 1 << '\n';
    chosen.status = 2;
    return chosen;
  }
  chosen.start_lba = *choice.lba;
  return chosen;
}

// Shared by the listing and the copy, which differ only in title. A volume labelled DATA gives:
// Files of disk.img at sector 2048: TYPE, label "DATA", 4096-byte blocks. Without a label that
// part is left out.
std::string VolumeHeading(const std::string& title, const DiskContext& disk,
                          const VolumeRecord& volume) {
  std::string text = title + " " + disk.location + " at sector " +
                     std::to_string(volume.start_lba) + ": " + volume.type;
  if (!volume.label.empty())
    text += ", label \"" + volume.label + "\"";
  return text + ", " + std::to_string(volume.block_size) + "-byte blocks";
}

// The path comes last because its length varies, so it cannot push another column out of place.
std::string EntryLine(const FileEntry& entry) {
  std::ostringstream line;
  std::string flags;
  if (entry.deleted)
    flags = "deleted";
  // Both flags together give "deleted,damaged", 15 characters, which is exactly the width of the
  // flags column below.
  if (entry.Damaged())
    flags += flags.empty() ? "damaged" : ",damaged";
  // setw holds for the next value only, while left and right stay in force until changed, so each
  // column sets its own width. A value wider than its column is printed whole and shifts the rest.
  line << std::left << std::setw(6) << FileKindName(entry.kind) << std::right << std::setw(14)
       << entry.size << "  " << std::left << std::setw(19)
       << (entry.modified ? UtcTimeText(*entry.modified) : "-") << "  " << std::setw(15)
       << (flags.empty() ? "-" : flags) << ' ' << entry.path;
  return line.str();
}

// Prints each record as it arrives and keeps nothing but a count of the errors. Damaged entries
// are not counted: they are shown on `err`, yet a listing with no other trouble still exits with
// 0. The disk and both streams are held by reference and must outlive the object.
class TextListing : public FileListSink {
 public:
  TextListing(const DiskContext& disk, std::ostream& out, std::ostream& err, std::string prefix)
      : disk_(disk), out_(out), err_(err), prefix_(std::move(prefix)) {}

  void OnVolume(const VolumeRecord& volume) override {
    out_ << VolumeHeading("Files of", disk_, volume) << '\n';
  }
  void OnEntry(const FileEntry& entry) override {
    out_ << EntryLine(entry) << '\n';
    // A deleted entry that is damaged gets only its flag in the line, with no message on `err`.
    // The flush puts the entry's line ahead of the message about it.
    if (entry.Damaged() && !entry.deleted) {
      out_.flush();
      err_ << prefix_ << FileDamageText(disk_, entry) << '\n';
    }
  }
  void OnError(const std::string& message) override {
    out_.flush();
    err_ << prefix_ << message << '\n';
    ++errors_;
  }
  uint64_t errors() const { return errors_; }

 private:
  const DiskContext& disk_;
  std::ostream& out_;
  std::ostream& err_;
  std::string prefix_;
  uint64_t errors_ = 0;
};

// The two arrays are built first and then moved into the object. The sector count comes from the
// entry itself, so it does not depend on them.
json EntryJson(const FileEntry& entry) {
  json unreadable = json::array();
  for (const UnreadableRange& range : entry.unreadable)
    unreadable.push_back(
        {{"first", range.first}, {"last", range.last}, {"error", ErrorJson(range.error_number)}});
  json runs = json::array();
  for (const SectorRun& run : entry.runs)
    runs.push_back({{"first", run.first}, {"count", run.count}});
  return {{"path", entry.path},
          {"kind", FileKindName(entry.kind)},
          {"size", entry.size},
          {"modified", entry.modified ? json(UtcTimeText(*entry.modified)) : json(nullptr)},
          {"id", entry.id},
          {"deleted", entry.deleted},
          {"damaged", entry.Damaged()},
          {"unreadable_sectors", entry.UnreadableSectorCount()},
          {"unreadable", std::move(unreadable)},
          {"runs", std::move(runs)}};
}

// Collects the listing in `files` instead of printing it. Errors go both to `err` and into the
// "errors" array, which ListFilesJson later tests in place of a counter; damage appears only in
// the entry's own members.
class JsonListing : public FileListSink {
 public:
  JsonListing(std::ostream& err, std::string prefix) : err_(err), prefix_(std::move(prefix)) {}

  void OnVolume(const VolumeRecord& volume) override {
    files["volume"] = {{"start", volume.start_lba},
                       {"type", volume.type},
                       {"label", volume.label},
                       {"block_size", volume.block_size}};
  }
  void OnEntry(const FileEntry& entry) override { files["entries"].push_back(EntryJson(entry)); }
  void OnError(const std::string& message) override {
    err_ << prefix_ << message << '\n';
    files["errors"].push_back(message);
  }

  // Public because ListFilesJson adds the outcome's error and then moves the value out. The
  // members exist from the start, so a volume that never opened still yields null and empty
  // arrays.
  json files = {{"volume", nullptr}, {"entries", json::array()}, {"errors", json::array()}};

 private:
  std::ostream& err_;
  std::string prefix_;
};

// The stop of a child that did not finish, or the volume that did not open, said on `err`;
// whether there was anything to say.
bool ExplainOutcome(const FileLevelOutcome& outcome, int drive_number, const std::string& prefix,
                    std::ostream& err) {
  // Tested before `stopped`, so when the volume did not open only that reason is given.
  if (!outcome.opened) {
    // The reason names the disk itself.
    err << "bootlens-report: drive " << drive_number << ": " << outcome.open_error << '\n';
    return true;
  }
  if (outcome.stopped) {
    err << prefix << *outcome.stopped << '\n';
    return true;
  }
  return false;
}

// Prints one line per copied file and, between them, a progress line without a line end that is
// redrawn in place. shown_ records that such a line is standing; OnWritten and OnNotice clear it
// before they print, or their text would be appended to it.
class TextExtraction : public ExtractSink {
 public:
  TextExtraction(const DiskContext& disk, const std::string& destination, std::ostream& out,
                 std::ostream& err, std::string prefix)
      : disk_(disk),
        destination_(destination),
        out_(out),
        err_(err),
        prefix_(std::move(prefix)),
        progress_line_(isatty(STDERR_FILENO) == 1) {}

  void OnVolume(const VolumeRecord& volume) override {
    out_ << VolumeHeading("Copying the files of", disk_, volume) << " to " << destination_ << '\n';
  }
  void OnWritten(const ExtractedFile& file) override {
    ClearProgress();
    out_ << EntryLine(file.entry) << '\n';
    if (!file.whole) {
      out_.flush();
      // Damaged() means the entry can say which sectors are bad, so that text is used. A file can
      // also be not whole without this, and then gets the general wording.
      if (file.entry.Damaged())
        err_ << prefix_ << FileDamageText(disk_, file.entry) << "; written with zeros there to "
             << file.written_to << '\n';
      else
        err_ << prefix_ << file.entry.path << ": parts could not be read; written with zeros "
             << "there to " << file.written_to << '\n';
    }
  }
  void OnNotice(const std::string& message) override {
    ClearProgress();
    out_.flush();
    err_ << prefix_ << message << '\n';
  }
  void OnProgress(const ExtractProgress& progress) override {
    if (!progress_line_)
      return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most once in 200 ms; calls in between are dropped, and the next one drawn carries
    // newer totals anyway.
    if (now - last_shown_ < std::chrono::milliseconds(200))
      return;
    last_shown_ = now;
    std::string path = progress.current_path;
    // Keeps the end of the path, where the file name is: for 50 characters substr starts at 13 and
    // leaves 37, which with the three dots makes 40.
    if (path.size() > 40)
      path = "..." + path.substr(path.size() - 37);
    // Goes back to the line's start and erases to its end, so a shorter path leaves no tail of a
    // longer one.
    PutTerminalControl(err_, "\r\033[K");
    // The shift gives whole MiB rounded down, so 1572864 bytes show as 1. The flush is needed
    // because no line end follows.
    err_ << progress.files_done << " files, " << (progress.bytes_done >> 20)
         << " MiB copied: " << path << std::flush;
    shown_ = true;
  }
  // Writes nothing unless a progress line is standing, so a redirected standard error receives no
  // control sequences from here.
  void ClearProgress() {
    if (shown_)
      PutTerminalControl(err_, "\r\033[K");
    shown_ = false;
  }

 private:
  const DiskContext& disk_;
  std::string destination_;
  std::ostream& out_;
  std::ostream& err_;
  std::string prefix_;
  bool progress_line_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_shown_{};
};

}  // namespace

int PrintFilesReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  // Started first: it loads the file-system library while the disk's tables are read.
  std::shared_ptr<StartedChild> helper = StartFilesHelper();
  ChosenVolume chosen = ChooseVolume(options, "--files", *options.files, err);
  if (chosen.status != 0)
    return chosen.status;
  const std::string prefix = DriveLinePrefix(options.drive, chosen.disk->location);
  FileListRequest request;
  request.path = chosen.path;
  request.started_child = std::move(helper);
  TextListing listing(*chosen.disk, out, err, prefix);
  const FileLevelOutcome outcome = ListFiles(*chosen.disk, chosen.start_lba, request, listing);
  // The entries must be out before ExplainOutcome says why the listing ended.
  out.flush();
  const bool failed = ExplainOutcome(outcome, options.drive, prefix, err);
  return failed || listing.errors() > 0 ? 1 : 0;
}

FilesJson ListFilesJson(const ReportOptions& options, std::ostream& err) {
  FilesJson result;
  std::shared_ptr<StartedChild> helper = StartFilesHelper();
  ChosenVolume chosen = ChooseVolume(options, "--files", *options.files, err);
  if (chosen.status != 0) {
    result.status = chosen.status;
    return result;
  }
  const std::string prefix = DriveLinePrefix(options.drive, chosen.disk->location);
  FileListRequest request;
  request.path = chosen.path;
  // Asked for only here: EntryJson writes the runs, while the text listing has no column for them.
  request.with_runs = true;
  request.started_child = std::move(helper);
  JsonListing listing(err, prefix);
  const FileLevelOutcome outcome = ListFiles(*chosen.disk, chosen.start_lba, request, listing);
  const bool failed = ExplainOutcome(outcome, options.drive, prefix, err);
  // ExplainOutcome has already said this on `err`; it is repeated here so that the document alone
  // shows the listing is incomplete.
  if (!outcome.opened)
    listing.files["errors"].push_back(outcome.open_error);
  else if (outcome.stopped)
    listing.files["errors"].push_back(*outcome.stopped);
  // Must be read before the next line moves the array away.
  result.status = failed || !listing.files["errors"].empty() ? 1 : 0;
  result.files = std::move(listing.files);
  return result;
}

int RunExtract(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  std::shared_ptr<StartedChild> helper = StartFilesHelper();
  ChosenVolume chosen = ChooseVolume(options, "--extract", *options.extract, err);
  if (chosen.status != 0)
    return chosen.status;
  const std::string prefix = DriveLinePrefix(options.drive, chosen.disk->location);
  ExtractRequest request;
  request.paths = {chosen.path};
  // ParseReportOptions refuses --extract without --to, so the value is present.
  request.destination = *options.extract_to;
  request.include_deleted = options.deleted;
  request.started_child = std::move(helper);
  TextExtraction copy(*chosen.disk, request.destination, out, err, prefix);
  const ExtractOutcome outcome = ExtractFiles(*chosen.disk, chosen.start_lba, request, copy);
  // Removes the last progress line, which would otherwise stand in front of the closing messages.
  copy.ClearProgress();
  out.flush();
  // A refused destination ends here, before the summary, so no line about copied files is printed.
  if (!outcome.refused.empty()) {
    err << "bootlens-report: --to " << outcome.refused << '\n';
    return 1;
  }
  bool failed = ExplainOutcome(outcome, options.drive, prefix, err);
  // Also printed when the copy stopped early, after the reason, so the user learns how many files
  // were written until then.
  if (outcome.opened) {
    err << prefix << outcome.files_written << " files copied to " << request.destination;
    if (outcome.files_damaged > 0)
      err << ", " << outcome.files_damaged << " of them not whole";
    if (outcome.errors > 0)
      err << ", " << outcome.errors << " entries not read or not written";
    err << '\n';
  }
  // Exit status 0 needs all of these clear: one damaged file among a thousand good copies is
  // enough for 1.
  failed = failed || outcome.destination_full || outcome.files_damaged > 0 || outcome.errors > 0;
  return failed ? 1 : 0;
}

}  // namespace bootlens
