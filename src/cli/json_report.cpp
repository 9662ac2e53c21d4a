// SPDX-License-Identifier: Apache-2.0
#include "cli/json_report.h"

#include "cli/read_failure_lines.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "app/boot_command.h"
#include "app/health_command.h"
#include "app/log_command.h"
#include "app/main_form.h"
#include "app/memory_view.h"
#include "boot/analyse_boot.h"
#include "boot/boot_json.h"
#include "cli/files_report.h"
#include "cli/scan_report.h"
#include "cli/sector_report.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_json.h"
#include "health/health_json.h"
#include "logfile/log_lines.h"
#include "scan/scan_json.h"
#include "text/message_text.h"

namespace bootlens {
namespace {

using nlohmann::json;

json PaneLines(MainView& view, PaneId id) {
  json lines = json::array();
  TextPane& pane = view.Pane(id);
  for (int i = 0; i < pane.Count(); ++i)
    lines.push_back(pane.Line(i));
  return lines;
}

// The window's commands the options ask for, run on a view of their own. The view outlives
// the document's printing: the partition's lines, which a long extended chain makes into tens
// of thousands, are printed straight from its panes instead of being held in the document.
class ReportParts {
 public:
  ReportParts(const ReportOptions& options, std::ostream& err)
      : view_([this, &err](const std::string& text) {
          err << message_prefix_ << MessageLineBreaks(text) << '\n';
        }),
        form_(view_) {
    view_.SetDriveNumber(options.drive);
    view_.SetComment(options.comment);
    form_.FormCreate();
  }

  // Adds the parts' members; the partition's "lines" stay empty, for PrintPartitionLines.
  void AddTo(const ReportOptions& options, json& document) {
    if (options.partition_given) {
      form_.AnalyzePartitionsClick(PartitionButton(options.partition));
      document["partition"] = {{"number", options.partition}, {"lines", json::array()}};
    }
    if (options.boot_record) {
      document["boot_record"] = {{"title", view_.LabelText(LabelId::kBootRecordTitle)},
                                 {"hex", PaneLines(view_, PaneId::kPBRhex)},
                                 {"ascii", PaneLines(view_, PaneId::kPBRascii)}};
    }
    if (options.layout) {
      // Its failures name the drive, as every other line on standard error does.
      message_prefix_ = DrivePrefixOf(options.drive);
      form_.ButtonIOCLTClick();
      message_prefix_.clear();
      document["layout"] = {{"system", PaneLines(view_, PaneId::kIOCTL2)},
                            {"raw", PaneLines(view_, PaneId::kIOCTL1)}};
    }
    if (options.smart) {
      form_.SpeedButton1Click();
      document["smart"] = {{"lines", PaneLines(view_, PaneId::kSmart)}};
    }
    // The log holds the report's lines after the commands above, as the text report's does.
    if (options.log) {
      const LogFileOutcome log = WriteWindowLogFile(view_, form_.PartitionOneSizeMiB());
      document["log_file"] = {{"written", log.written}, {"name", log.file_name}};
      log_failed_ = !log.written;
    }
  }

  bool LogFailed() const { return log_failed_; }

  void ForEachPartitionLine(const LogLineSink& emit) {
    ForEachLogLine(view_.Comment(), WindowLogPanes(view_), emit);
  }

 private:
  bool log_failed_ = false;
  std::string message_prefix_;
  MemoryView view_;
  MainForm form_;
};

using Serializer = nlohmann::detail::serializer<json>;

// The partition's member as Serializer::dump prints it at two spaces of indentation, its
// lines taken from `parts` one at a time.
void PrintPartition(Serializer& serializer, std::ostream& out, const json& partition,
                    ReportParts& parts) {
  out << "{\n    \"lines\": [";
  bool first = true;
  json value;
  parts.ForEachPartitionLine([&](std::string&& line) {
    out << (first ? "\n      " : ",\n      ");
    first = false;
    value = std::move(line);
    serializer.dump(value, true, false, 2, 6);
  });
  out << (first ? "]" : "\n    ]") << ",\n    \"number\": ";
  serializer.dump(partition.at("number"), true, false, 2, 4);
  out << "\n  }";
}

// The document as json::dump(2) prints it, straight into the stream rather than through a
// string of all of it first. Invalid UTF-8 (labels and names read from the disk) becomes
// U+FFFD instead of failing the report.
int PrintDocument(const json& document, std::ostream& out, int status,
                  ReportParts* parts = nullptr) {
  Serializer serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                        json::error_handler_t::replace);
  if (parts == nullptr || !document.contains("partition")) {
    serializer.dump(document, true, false, 2);
  } else {
    out << '{';
    bool first = true;
    for (auto member = document.begin(); member != document.end(); ++member) {
      out << (first ? "\n  \"" : ",\n  \"") << member.key() << "\": ";
      first = false;
      if (member.key() == "partition")
        PrintPartition(serializer, out, member.value(), *parts);
      else
        serializer.dump(member.value(), true, false, 2, 2);
    }
    out << "\n}";
  }
  out << '\n';
  out.flush();
  return status;
}

}  // namespace

int PrintJsonReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(options.drive);
  json document = json::object();
  int status = 1;
  if (disk) {
    // The map goes before the parts run: on a disk with a thousand logical partitions the map
    // and the parts' panes each hold a megabyte.
    const DiskMap map = BuildDiskMap(*disk);
    status = ExplainMapReadFailures(err, options.drive, map) ? 1 : 0;
    std::optional<std::vector<SectorPage>> pages;
    if (options.sector) {
      pages = ReadAskedSectors(options, *disk, map, err);
      if (!pages)
        return 2;
    }
    document = DiskMapJson(map);
    if (options.boot) {
      BootAnalysis boot = AnalyseBoot(*disk, map);
      AddFirmwareEntries(options.drive, map, boot);
      document["boot"] = BootAnalysisJson(boot);
    }
    if (pages) {
      document["sectors"] = SectorPagesJson(*pages, disk->logical_sector_size);
      document["sector_range"] = SectorRangeJson(options, map, *pages);
    }
  } else {
    document["error"] = "no drive " + std::to_string(options.drive);
    ExplainMissingDrive(err, options.drive);
  }
  document["format_version"] = kJsonFormatVersion;
  document["drive"] = options.drive;
  if (options.comment_given)
    document["comment"] = options.comment;
  if (!disk)
    return PrintDocument(document, out, status);
  std::unique_ptr<ReportParts> parts;
  if (options.partition_given || options.boot_record || options.layout || options.smart ||
      options.log) {
    parts = std::make_unique<ReportParts>(options, err);
    parts->AddTo(options, document);
    if (parts->LogFailed())
      status = 1;
  }
  if (options.health)
    document["health"] = HealthJson(ReadHealthOfDrive(options.drive));
  if (options.files) {
    FilesJson files = ListFilesJson(options, err);
    if (files.status == 2)
      return 2;
    document["files"] = std::move(files.files);
    status = std::max(status, files.status);
  }
  if (options.scan) {
    const std::optional<ScanResult> scan =
        ScanSelectedDrive(options, err, isatty(STDERR_FILENO) == 1);
    document["scan"] = ScanResultJson(*scan);
    if (ScanExitStatus(*scan) != 0)
      status = 1;
  }
  return PrintDocument(document, out, status, parts.get());
}

}  // namespace bootlens
