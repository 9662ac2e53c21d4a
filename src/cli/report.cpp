// SPDX-License-Identifier: Apache-2.0
#include "cli/report.h"

#include <algorithm>
#include <string>

#include "app/disk_map_command.h"
#include "app/log_command.h"
#include "app/main_form.h"
#include "app/memory_view.h"
#include "app/sector_zero_failure.h"
#include "cli/boot_report.h"
#include "cli/files_report.h"
#include "cli/json_report.h"
#include "cli/read_failure_lines.h"
#include "cli/scan_range_options.h"
#include "cli/scan_report.h"
#include "cli/sector_report.h"
#include "diskio/drive_catalogue.h"
#include "diskio/system_error.h"
#include "diskmap/disk_map_lines.h"
#include "health/health_lines.h"
#include "layout/blkid_drive_layout.h"
#include "logfile/log_lines.h"
#include "text/message_text.h"

namespace bootlens {
namespace {

void PrintPane(std::ostream& out, const TextPane& pane) {
  for (int i = 0; i < pane.Count(); ++i)
    out << pane.Line(i) << '\n';
}

// The layout panes under headings naming where each comes from.
void PrintLayoutPanes(std::ostream& out, MainView& view) {
  out << '\n' << "Partition Table as the system reports it (libblkid) :" << '\n';
  out << kBlkidUnreportedFields << '\n';
  PrintPane(out, view.Pane(PaneId::kIOCTL2));
  out << '\n' << "EXPERIMENTAL:    Self retrieved by RAWREADING sectors :" << '\n';
  PrintPane(out, view.Pane(PaneId::kIOCTL1));
}

// Parts of the text report a user asked for beside the map.
bool AskedForReportParts(const ReportOptions& options) {
  return options.partition_given || options.boot_record || options.layout || options.smart ||
         options.health || options.log || options.comment_given;
}

// The map of the selected drive as text; the exit status as the report's: 1 when anything
// could not be read or there is no such drive, said on standard error.
int PrintDiskMap(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<DiskMap> map = MapOfDrive(options.drive);
  if (!map) {
    out << "No drive " << options.drive << ".\n";
    out.flush();
    ExplainMissingDrive(err, options.drive);
    return 1;
  }
  for (const auto& line : DiskMapLines(*map))
    out << line << '\n';
  out.flush();
  return ExplainMapReadFailures(err, options.drive, *map) ? 1 : 0;
}

// Says on standard error which drive and which path failed and why, beside the report's own
// lines, with what would give access where rights were the reason.
void ExplainUnreadDrive(std::ostream& err, int drive_number) {
  if (ActiveCatalogue().Find(drive_number) == nullptr) {
    ExplainMissingDrive(err, drive_number);
    return;
  }
  for (const std::string& line : SectorZeroFailureLines(drive_number))
    err << "bootlens-report: " << line << '\n';
}

// The caption and dumps of the selected partition's boot record, or why there is none.
void PrintBootRecord(std::ostream& out, MainView& view, const MainForm& form) {
  out << view.LabelText(LabelId::kBootRecordTitle) << '\n';
  if (view.Pane(PaneId::kPBRhex).Count() > 0) {
    PrintPane(out, view.Pane(PaneId::kPBRhex));
    PrintPane(out, view.Pane(PaneId::kPBRascii));
    return;
  }
  const int n = form.SelectedPartition();
  const PartitionEntries entries = GetPartitionEntries(form.Sector(0));
  out << "No dump: ";
  if (n < 1 || n > 4 || form.DiskType() == MainForm::kDiskTypeNone) {
    out << "sector 0 of the drive was not read.";
  } else if (form.DiskType() == MainForm::kDiskTypeFat1216) {
    out << "sector 0 is itself a FAT boot sector; the disk has no partition table.";
  } else if (entries[static_cast<size_t>(n - 1)].PartitionType() == 0) {
    out << "entry " << n << " of the MBR is empty.";
    if (entries[0].PartitionType() == 0xEE)
      out << " The disk has a GPT; its protective MBR holds one entry (see --map).";
  } else if (const auto unread = form.UnreadBootRecordOf(n)) {
    out << "the boot record of partition " << n << " at sector " << unread->sector
        << " could not be read: " << unread->reason << ".";
  } else {
    out << "the boot record of partition " << n << " could not be read.";
  }
  out << '\n';
}

// The selected partition's boot record that could not be read, named with the drive and sector.
void ExplainUnreadBootRecord(std::ostream& err, int drive_number, const MainForm& form) {
  const int n = form.SelectedPartition();
  const auto unread = form.UnreadBootRecordOf(n);
  const DiskContext* disk = form.Disk();
  if (!unread || disk == nullptr)
    return;
  err << DriveLinePrefix(drive_number, disk->location) << "the boot record of partition " << n
      << " at sector " << unread->sector << " could not be read: " << unread->reason << '\n';
}

// The window's main page lines and the parts asked beside them, as the log holds them.
int PrintMainReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  // Message boxes become lines on standard error; those of the layout views name the drive.
  std::string message_prefix;
  MemoryView view([&err, &message_prefix](const std::string& text) {
    err << message_prefix << MessageLineBreaks(text) << '\n';
  });
  view.SetDriveNumber(options.drive);
  view.SetComment(options.comment);

  MainForm form(view);
  form.FormCreate();
  // The report's lines are the window's; a sector size other than 512 is said beside them.
  if (const DiskContext* disk = form.Disk(); disk != nullptr && disk->logical_sector_size != 512)
    err << "bootlens-report: " << disk->location << ": " << SectorSizeText(*disk) << '\n';
  const bool sector_zero_read = view.Pane(PaneId::kMBRhex).Count() > 0;
  if (options.partition_given)
    form.AnalyzePartitionsClick(PartitionButton(options.partition));
  if (options.layout) {
    message_prefix = DrivePrefixOf(options.drive);
    form.ButtonIOCLTClick();
    message_prefix.clear();
  }
  // The log button's own command, so that the file holds exactly the lines printed below.
  LogFileOutcome log;
  if (options.log)
    log = WriteWindowLogFile(view, form.PartitionOneSizeMiB());

  ForEachLogLine(view.Comment(), WindowLogPanes(view),
                 [&out](std::string&& line) { out << line << '\n'; });

  if (options.boot_record)
    PrintBootRecord(out, view, form);
  if (options.layout)
    PrintLayoutPanes(out, view);
  if (options.smart) {
    form.SpeedButton1Click();
    PrintPane(out, view.Pane(PaneId::kSmart));
  }
  if (options.health) {
    form.ButtonHealthClick();
    if (view.Health()) {
      out << '\n';
      for (const auto& line : HealthReportLines(*view.Health()))
        out << line << '\n';
    }
  }
  out.flush();
  if (!sector_zero_read)
    ExplainUnreadDrive(err, options.drive);
  else
    ExplainUnreadBootRecord(err, options.drive, form);
  if (log.written)
    err << "Log file: " << log.file_name << '\n';
  const bool log_failed = options.log && !log.written;
  return sector_zero_read && !log_failed ? 0 : 1;
}

}  // namespace

void PrintDriveList(std::ostream& out) {
  const DriveCatalogue& catalogue = ActiveCatalogue();
  for (int n = 0; n < catalogue.Count(); ++n) {
    const auto drive = catalogue.Find(n);
    const SizeResult size = drive->QuerySize();
    out << n << '\t' << drive->Location() << '\t';
    if (size.error_number == 0) {
      out << size.bytes << " bytes";
    } else {
      out << "size unknown: " << ErrnoText(size.error_number);
    }
    out << '\n';
  }
}

int RunReport(const ReportOptions& given, std::ostream& out, std::ostream& err) {
  ReportOptions options = given;
  if (options.scan_from_text || options.scan_to_text) {
    if (!ResolveScanRangeOptions(options, err))
      return 2;
  }
  if (options.extract)
    return RunExtract(options, out, err);
  if (options.json)
    return PrintJsonReport(options, out, err);
  // Every output asked for is printed, one after the other with a blank line between: the
  // sectors, the map, the boot analysis, the search, then the report's own lines.
  int status = 0;
  bool printed = false;
  const auto section = [&](auto print) {
    if (printed)
      out << '\n';
    printed = true;
    status = std::max(status, print());
  };
  if (options.sector) {
    const int sector_status = PrintSectorReport(options, out, err);
    if (sector_status == 2)
      return 2;
    status = sector_status;
    printed = true;
  }
  if (options.map)
    section([&] { return PrintDiskMap(options, out, err); });
  if (options.boot)
    section([&] { return PrintBootReport(options, out, err); });
  if (options.scan)
    section([&] { return PrintScanReport(options, out, err); });
  if (options.files) {
    bool usage_error = false;
    section([&] {
      const int files_status = PrintFilesReport(options, out, err);
      usage_error = files_status == 2;
      return files_status == 2 ? 1 : files_status;
    });
    if (usage_error)
      return 2;
  }
  if (printed && !AskedForReportParts(options)) {
    out.flush();
    return status;
  }
  if (printed)
    out << '\n';
  return std::max(status, PrintMainReport(options, out, err));
}

}  // namespace bootlens
