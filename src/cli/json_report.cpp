#include "cli/json_report.h"

#include <nlohmann/json.hpp>

#include "app/health_command.h"
#include "app/log_command.h"
#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_json.h"
#include "health/health_json.h"
#include "logfile/log_lines.h"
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

// The text report's parts, as the lines the text report prints under each.
void AddReportParts(const ReportOptions& options, json& document, std::ostream& err) {
  MemoryView view([&err](const std::string& text) { err << MessageLineBreaks(text) << '\n'; });
  view.SetDriveNumber(options.drive);
  view.SetComment(options.comment);
  MainForm form(view);
  form.FormCreate();
  if (options.partition_given) {
    form.AnalyzePartitionsClick(PartitionButton(options.partition));
    json& partition = document["partition"];
    partition["number"] = options.partition;
    // Straight from the panes into the document: the lines of a long chain run to megabytes.
    json& lines = partition["lines"] = json::array();
    ForEachLogLine(view.Comment(), WindowLogPanes(view),
                   [&lines](std::string&& line) { lines.push_back(std::move(line)); });
  }
  if (options.boot_record) {
    document["boot_record"] = {{"title", view.LabelText(LabelId::kBootRecordTitle)},
                               {"hex", PaneLines(view, PaneId::kPBRhex)},
                               {"ascii", PaneLines(view, PaneId::kPBRascii)}};
  }
  if (options.layout) {
    form.ButtonIOCLTClick();
    document["layout"] = {{"system", PaneLines(view, PaneId::kIOCTL2)},
                          {"raw", PaneLines(view, PaneId::kIOCTL1)}};
  }
  if (options.smart) {
    form.SpeedButton1Click();
    document["smart"] = {{"lines", PaneLines(view, PaneId::kSmart)}};
  }
}

// Straight into the stream, not through a string of the whole document first. Invalid UTF-8
// (labels and names read from the disk) becomes U+FFFD instead of failing the report.
int PrintDocument(const json& document, std::ostream& out, int status) {
  nlohmann::detail::serializer<json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                json::error_handler_t::replace);
  serializer.dump(document, true, false, 2);
  out << '\n';
  out.flush();
  return status;
}

}  // namespace

int PrintJsonReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(options.drive);
  json document = json::object();
  document["format_version"] = kJsonFormatVersion;
  document["drive"] = options.drive;
  if (!disk) {
    document["error"] = "no drive " + std::to_string(options.drive);
    return PrintDocument(document, out, 1);
  }
  // The parts first, whose window lines go with their view; the map after them, its members
  // moved in, never copied. On a disk with a thousand logical partitions each of these holds
  // megabytes, and only two of them are held at once.
  if (options.partition_given || options.boot_record || options.layout || options.smart)
    AddReportParts(options, document, err);
  if (options.health)
    document["health"] = HealthJson(ReadHealthOfDrive(options.drive));
  int status = 0;
  {
    const DiskMap map = BuildDiskMap(*disk);
    status = map.sector_zero_error == 0 ? 0 : 1;
    json map_document = DiskMapJson(map);
    for (auto& [key, value] : map_document.items())
      document[key] = std::move(value);
  }
  return PrintDocument(document, out, status);
}

}  // namespace bootlens
