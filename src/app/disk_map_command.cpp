// SPDX-License-Identifier: Apache-2.0
#include "app/disk_map_command.h"

#include "app/main_form.h"
#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "diskmap/disk_map_lines.h"
#include "partitions/gpt_entry.h"

namespace bootlens {
namespace {

// The lines above the partition table: everything DiskMapLines says before it.
std::vector<std::string> SummaryLines(const DiskMap& map) {
  std::vector<std::string> lines;
  for (auto& line : DiskMapLines(map)) {
    // DiskMapLines has to put an empty line before its table; without one, the whole report would
    // land in the summary.
    if (line.empty())
      break;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Gathers what the fields pane shows for one partition: its heading, then name and GUID for GPT
// only, flags and file system where present, and lastly the map's findings that touch it.
std::vector<std::string> PartitionFieldLines(const DiskMap& map, const MapPartition& p) {
  std::vector<std::string> lines;
  lines.push_back("Partition " + std::to_string(p.number) +
                  (p.device.empty() ? "" : " (" + p.device + ")") + ", " +
                  PartitionSchemeText(p.scheme) + ", type " + p.type +
                  (p.type_name.empty() ? "" : " " + p.type_name));
  if (p.scheme == PartitionScheme::kGpt) {
    lines.push_back("  name \"" + p.name + "\", unique GUID " + p.guid);
  }
  if (!p.flags.empty()) {
    std::string flags;
    for (const auto& flag : p.flags)
      flags += (flags.empty() ? "" : ", ") + flag;
    lines.push_back("  flags: " + flags);
  }
  if (p.filesystem) {
    for (auto& line : FileSystemLines(*p.filesystem))
      lines.push_back(std::move(line));
  }
  for (const Finding& finding : map.findings) {
    for (const uint64_t sector : finding.sectors) {
      if (sector >= p.start && sector <= p.End()) {
        lines.push_back(FindingLine(finding));
        // One sector inside is enough. For a partition from 2048 to 4095, a finding with sectors
        // 2048 and 3000 is listed once, not twice.
        break;
      }
    }
  }
  return lines;
}

}  // namespace

std::optional<DiskMap> MapOfDrive(int drive_number) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(drive_number);
  if (!disk)
    return std::nullopt;
  return BuildDiskMap(*disk);
}

void MainForm::ShowDiskMap() {
  RunGuarded([this] { ShowDiskMapUnguarded(); });
}

void MainForm::ShowDiskMapUnguarded() {
  disk_map_shown_ = true;
  UpdateBracket bracket(view_);
  // The map is stored before the table is filled, since DiskMapRowSelected reads it to resolve a
  // row. Rows are added in partition order, so a row number is also an index into `partitions`.
  disk_map_ = MapOfDrive(view_.DriveNumber());
  TextPane& summary = view_.Pane(PaneId::kDiskMapSummary);
  TextPane& findings = view_.Pane(PaneId::kDiskMapFindings);
  // All three panes are emptied before the check for a missing drive, so that its early return
  // leaves no text of the previous drive.
  summary.Clear();
  findings.Clear();
  view_.Pane(PaneId::kDiskMapFields).Clear();
  std::vector<std::vector<std::string>> rows;
  if (!disk_map_) {
    summary.Append("No drive " + std::to_string(view_.DriveNumber()) + ".");
    view_.SetDiskMapTable(PartitionColumnTitles(), rows);
    return;
  }
  for (const auto& line : SummaryLines(*disk_map_))
    summary.Append(line);
  for (const MapPartition& p : disk_map_->partitions)
    rows.push_back(PartitionCells(p, disk_map_->logical_sector_size));
  view_.SetDiskMapTable(PartitionColumnTitles(), rows);
  if (disk_map_->findings.empty())
    findings.Append("none");
  for (const Finding& finding : disk_map_->findings)
    findings.Append(FindingLine(finding));
  // Fills the fields pane for the first partition at once; with no partitions it stays empty.
  if (!rows.empty())
    DiskMapRowSelected(0);
}

void MainForm::DiskMapRowSelected(int row) {
  TextPane& fields = view_.Pane(PaneId::kDiskMapFields);
  fields.Clear();
  // The row may be out of range or arrive while no map is held; the pane then stays empty. The
  // negative test comes before the cast, which would turn -1 into a huge index.
  if (!disk_map_ || row < 0 || static_cast<size_t>(row) >= disk_map_->partitions.size())
    return;
  for (const auto& line :
       PartitionFieldLines(*disk_map_, disk_map_->partitions[static_cast<size_t>(row)]))
    fields.Append(line);
}

}  // namespace bootlens
