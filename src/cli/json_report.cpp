#include "cli/json_report.h"

#include <nlohmann/json.hpp>

#include "app/disk_map_command.h"
#include "app/health_command.h"
#include "app/log_command.h"
#include "app/main_form.h"
#include "app/memory_view.h"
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
    document["partition"] = {{"number", options.partition},
                             {"lines", BuildLogLines(view.Comment(), WindowLogPanes(view))}};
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

}  // namespace

int PrintJsonReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  json document = {{"format_version", kJsonFormatVersion}, {"drive", options.drive}};
  const std::optional<DiskMap> map = MapOfDrive(options.drive);
  int status = 1;
  if (map) {
    document.update(DiskMapJson(*map));
    status = map->sector_zero_error == 0 ? 0 : 1;
  } else {
    document["error"] = "no drive " + std::to_string(options.drive);
  }
  if (map && (options.partition_given || options.boot_record || options.layout || options.smart))
    AddReportParts(options, document, err);
  if (map && options.health)
    document["health"] = HealthJson(ReadHealthOfDrive(options.drive));
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
  out.flush();
  return status;
}

}  // namespace bootlens
