// SPDX-License-Identifier: Apache-2.0
#include "diskmap/disk_map_lines.h"

#include <algorithm>
#include <cerrno>

#include "diskio/system_error.h"
#include "diskmap/iec_size.h"
#include "text/number_format.h"

namespace bootlens {

// Empty parts are skipped before the separator is considered, so a missing value never leaves a
// doubled, leading or trailing separator: "vfat", "" and "FAT32" give "vfat FAT32".
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const auto& part : parts) {
    if (part.empty())
      continue;
    text += (text.empty() ? "" : separator) + part;
  }
  return text;
}

namespace {

// Characters of a UTF-8 text: every byte but the continuation bytes.
size_t TextWidth(const std::string& text) {
  // Continuation bytes have 10 as their top two bits, so masking with C0h gives 80h for them
  // alone. The two bytes C3h A9h of one accented letter count as 1.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Pads by characters, not bytes, so accented names still line up. A text already at or over the
// width is returned whole, never cut.
std::string Padded(std::string text, size_t width) {
  const size_t shown = TextWidth(text);
  if (shown < width)
    text.append(width - shown, ' ');
  return text;
}

// Cells of a table as lines, every column as wide as its widest cell.
std::vector<std::string> TableLines(const std::vector<std::vector<std::string>>& rows) {
  // Needs two passes: the width of a column is known only after each row has been measured.
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the list of widths only ever grows.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], TextWidth(row[c]));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    // Columns are two spaces apart. The last cell of a row is not padded, as nothing follows it.
    for (size_t c = 0; c < row.size(); ++c)
      line += (c == 0 ? "" : "  ") + (c + 1 == row.size() ? row[c] : Padded(row[c], widths[c]));
    // An empty last cell would otherwise leave the padding of the cell before it at the end of the
    // line.
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Shows the checksum stored on disk, not the computed one, so "wrong" stands beside the value
// found in the header.
std::string CrcText(uint32_t stored, bool ok) {
  return "CRC32 " + Hex(stored, 8) + "h " + (ok ? "ok" : "wrong");
}

void AddGptCopyLines(std::vector<std::string>& lines, const DiskMap& map, const GptCopy& copy,
                     const std::string& name) {
  // 14 spaces match the 12-column label plus ": ", which puts the continuation lines under the
  // text of the first.
  const std::string indent(14, ' ');
  // Tested before the missing header below, so that a copy nobody could look at is not reported as
  // "none".
  if (!copy.header && map.GoneBefore(copy.read_error)) {
    lines.push_back(Padded("GPT " + name, 12) + ": sector " + Dec(copy.lba) + " not read (" +
                    map.GoneText() + ")");
    return;
  }
  if (!copy.header) {
    // ENXIO: the sector lies past the disk, so there is nothing to have failed reading.
    lines.push_back(
        Padded("GPT " + name, 12) + ": " +
        (copy.read_error != 0 && copy.read_error != ENXIO
             ? "unreadable at sector " + Dec(copy.lba) + ": " + ErrnoText(copy.read_error)
             : "none at sector " + Dec(copy.lba)));
    return;
  }
  const GptHeader& h = *copy.header;
  // The revision holds its major number in the upper 16 bits and its minor number in the lower 16:
  // 00010000h is shown as 1.0.
  lines.push_back(Padded("GPT " + name, 12) + ": sector " + Dec(copy.lba) + ", revision " +
                  Dec(static_cast<uint32_t>(h.revision >> 16)) + "." +
                  Dec(static_cast<uint32_t>(h.revision & 0xFFFF)) + ", " + Dec(h.header_size) +
                  " bytes, " +
                  (h.header_size_ok ? CrcText(h.header_crc, h.header_crc_ok)
                                    : std::string("size out of range, CRC not checked")));
  lines.push_back(indent + "current " + Dec(h.current_lba) + ", backup " + Dec(h.backup_lba) +
                  ", usable " + Dec(h.first_usable_lba) + "-" + Dec(h.last_usable_lba) +
                  ", disk GUID " + GuidText(h.disk_guid));
  std::string array = indent + "entries at " + Dec(h.entries_lba) + ": " + Dec(h.entry_count) +
                      " x " + Dec(h.entry_size) + " bytes, ";
  // The order of these tests matters: a checked CRC settles the matter, then a vanished disk is
  // told from an ordinary read error, and only what is left counts as simply not checked.
  if (copy.array.crc_checked) {
    array += CrcText(h.entries_crc, copy.array.crc_ok);
  } else if (map.GoneBefore(copy.array.read_error)) {
    array += "not read (" + map.GoneText() + ")";
  } else if (copy.array.read_error != 0) {
    array += "unreadable: " + ErrnoText(copy.array.read_error);
  } else {
    array += "CRC32 " + Hex(h.entries_crc, 8) + "h not checked";
  }
  lines.push_back(array + ", " + Dec(copy.array.used_entries.size()) + " used");
}

std::string TableText(const DiskMap& map) {
  switch (map.table_kind) {
    case TableKind::kGpt:
      return "GPT with protective MBR";
    case TableKind::kHybrid:
      return "GPT with hybrid MBR";
    case TableKind::kMbr:
      return "MBR";
    case TableKind::kBootRecord:
      return "none, a boot record at sector 0";
    case TableKind::kBlank:
      return "none, sector 0 is blank";
    case TableKind::kUnknown:
      break;
  }
  return "none recognised";
}

}  // namespace

// The order and number of the titles must match PartitionCells: both have 11 columns, and nothing
// ties them together but position.
std::vector<std::string> PartitionColumnTitles() {
  return {"#",    "Device",    "Start", "End",  "Sectors",    "Size",
          "Type", "Type name", "Flags", "Name", "File system"};
}

std::vector<std::string> PartitionCells(const MapPartition& p, uint32_t logical_sector_size) {
  // Dividing the limit avoids an overflow in the product. With 512-byte sectors up to
  // 36028797018963967 sectors are multiplied, and a larger size from a damaged entry is shown as
  // the largest value. The sector size must not be 0.
  const uint64_t bytes =
      p.size <= UINT64_MAX / logical_sector_size ? p.size * logical_sector_size : UINT64_MAX;
  // The last cell takes the first case that fits: a recognised file system, an extended partition,
  // a vanished disk, a read error, and "-" when there is nothing to say. Empty texts become "-" so
  // that no column looks missing.
  return {std::to_string(p.number),
          p.device.empty() ? "-" : p.device,
          Dec(p.start),
          Dec(p.End()),
          Dec(p.size),
          IecSize(bytes),
          p.type,
          p.type_name.empty() ? "-" : p.type_name,
          p.flags.empty() ? "-" : Join(p.flags, ","),
          p.name.empty() ? "-" : p.name,
          p.filesystem && p.filesystem->Found()     ? FileSystemSummary(*p.filesystem)
          : p.scheme == PartitionScheme::kExtended  ? "(extended)"
          : p.filesystem && p.filesystem->disk_gone ? "not read (the disk went away)"
          : p.filesystem && p.filesystem->read_error != 0
              ? "unreadable (" + ErrnoText(p.filesystem->read_error) + ")"
              : "-"};
}

std::string FileSystemSummary(const FileSystemInfo& fs) {
  // The serial is used only when there is no UUID. The quotes set the label apart, since it may
  // contain spaces; an empty one is dropped by Join, quotes and all.
  return Join({fs.type, fs.version, fs.label.empty() ? "" : "\"" + fs.label + "\"",
               fs.uuid.empty() ? fs.serial : fs.uuid},
              " ");
}

std::vector<std::string> FileSystemLines(const FileSystemInfo& fs) {
  // The result always has at least one line, which DiskMapLines relies on when it takes front()
  // and then the lines from begin() + 1.
  std::vector<std::string> lines;
  if (fs.disk_gone) {
    lines.push_back("boot record at sector " + Dec(fs.read_sector) +
                    " not read: the disk went away");
    // Nothing was decoded from a record that was not read, so the summary and the fields are left
    // out.
    return lines;
  }
  lines.push_back(fs.Found() ? FileSystemSummary(fs) : "no file system recognised");
  if (fs.read_error != 0)
    lines.push_back("  (boot record unreadable at sector " + Dec(fs.read_sector) + ": " +
                    ErrnoText(fs.read_error) + ")");
  if (!fs.probe_note.empty())
    lines.push_back("  (" + fs.probe_note + ")");
  if (!fs.decoder.empty())
    lines.push_back("  " + fs.decoder + ":");
  // The widest field name is found first so that the colons of all fields stand in one column.
  size_t width = 0;
  for (const auto& field : fs.fields)
    width = std::max(width, field.name.size());
  for (const auto& field : fs.fields)
    lines.push_back("    " + Padded(field.name, width) + " : " + field.value);
  return lines;
}

std::string UnexaminedLine(const DiskMap& map, const UnexaminedSpace& space) {
  std::string ends = "chain not walked";
  for (const ChainSummary& chain : map.chains) {
    // A chain that starts at sector zero has no stop worth naming, so "chain not walked" stays and
    // only the reason is added. Other chains give "chain ends at sector 28672: " and the reason.
    if (chain.slot == space.slot && chain.end != ChainEnd::kStartsAtSectorZero)
      ends = "chain ends at sector " + Dec(chain.stop_position);
    if (chain.slot == space.slot)
      ends += ": " + ChainCutReason(chain);
  }
  // Sectors 28672 to 131071 are 102400 sectors, or 50 MiB at 512 bytes each.
  return Padded("Unexamined", 12) + ": sectors " + Dec(space.start) + " to " + Dec(space.End()) +
         ", " + Dec(space.size) + " sectors (" + IecSize(space.size * map.logical_sector_size) +
         "), inside extended partition " + std::to_string(space.slot) + ", not examined (" + ends +
         ")";
}

std::string LostVolumeLine(const DiskMap& map, const LostVolume& volume) {
  // An unknown size is put in words, so it cannot be mistaken for 0 sectors.
  const std::string size = volume.sectors
                               ? Dec(*volume.sectors) + " sectors (" +
                                     IecSize(*volume.sectors * map.logical_sector_size) + ")"
                               : std::string("size unknown");
  return Padded("Lost volume", 12) + ": sector " + Dec(volume.start) + ", " + size + ", " +
         LostVolumeSummary(volume);
}

std::string LostVolumeSummary(const LostVolume& volume) {
  // A count above 0 means that the find is a chain of boot records, and the file system's summary
  // is then not used.
  if (volume.extended_boot_records == 0)
    return FileSystemSummary(volume.filesystem);
  return "extended boot records (a chain of " + Dec(uint64_t{volume.extended_boot_records}) +
         " naming its logical partitions)";
}

std::string FindingLine(const Finding& finding) {
  std::string sectors;
  for (const uint64_t s : finding.sectors)
    sectors += (sectors.empty() ? "" : ", ") + Dec(s);
  // The severity is padded to 7 columns so that the codes line up. The sectors in brackets are
  // left out when there are none, and the word is plural from two on: "(sectors 1, 33)".
  return Padded(SeverityText(finding.severity), 7) + " " + finding.code + ": " + finding.text +
         (sectors.empty()
              ? ""
              : " (sector" + std::string(finding.sectors.size() > 1 ? "s " : " ") + sectors + ")");
}

// Builds the report from top to bottom from a finished map, leaving the wording of single items to
// the helpers above. Labels are padded to 12 columns throughout the head of the report.
std::vector<std::string> DiskMapLines(const DiskMap& map) {
  std::vector<std::string> lines;
  lines.push_back("Disk map of " + map.location);
  std::string disk = Padded("Disk", 12) + ": ";
  if (map.size_error == 0) {
    disk += Dec(map.size_bytes) + " bytes (" + IecSize(map.size_bytes) + "), " +
            Dec(map.sector_count) + " sectors";
  } else {
    disk += "size unknown (" + ErrnoText(map.size_error) + ")";
  }
  // The sector sizes are shown even when the disk's size is unknown.
  lines.push_back(disk + " of " + Dec(map.logical_sector_size) + " bytes (" +
                  SectorSizeOriginText(map.sector_size_origin) + "), physical " +
                  Dec(map.physical_sector_size));
  if (!map.mapfile.empty()) {
    lines.push_back(Padded("Rescue map", 12) + ": " + map.mapfile + " (GNU ddrescue), " +
                    Dec(map.not_rescued_sectors) + " sectors not rescued, read as unreadable");
  }
  // The cases run from the most to the least specific. A disk that could not be opened also
  // reports through sector_zero_error, so testing that first would wrongly call sector 0
  // unreadable.
  if (map.open_failed) {
    lines.push_back(Padded("Table", 12) + ": not read, the disk could not be opened (" +
                    ErrnoText(map.sector_zero_error) + ")");
  } else if (map.GoneBefore(map.sector_zero_error)) {
    lines.push_back(Padded("Table", 12) + ": not read (" + map.GoneText() + ")");
  } else if (map.sector_zero_error != 0) {
    // With sector 0 unreadable the kind of table is named only if a GPT was found, since without
    // one there is nothing to base it on.
    lines.push_back(Padded("Table", 12) + ": sector 0 unreadable (" +
                    ErrnoText(map.sector_zero_error) + ")" +
                    (map.gpt ? ", " + TableText(map) : std::string()));
  } else {
    lines.push_back(Padded("Table", 12) + ": " + TableText(map));
    lines.push_back(Padded("MBR", 12) + ": " +
                    (map.mbr_signature ? "boot signature 55h AAh, disk signature " +
                                             Hex(map.disk_signature, 8) + "h"
                                       : std::string("no boot signature")));
  }
  if (map.gpt) {
    AddGptCopyLines(lines, map, map.gpt->primary, "primary");
    AddGptCopyLines(lines, map, map.gpt->backup, "backup");
  }
  for (const ChainSummary& chain : map.chains) {
    lines.push_back(Padded("Chain", 12) + ": extended partition " + std::to_string(chain.slot) +
                    ", " + Dec(chain.records) + " records, " + ChainEndText(chain) +
                    (chain.read_error != 0 ? ": " + ErrnoText(chain.read_error) : ""));
  }
  for (const MapGap& gap : map.gaps) {
    lines.push_back(Padded("Free", 12) + ": sectors " + Dec(gap.start) + " to " + Dec(gap.End()) +
                    ", " + Dec(gap.size) + " sectors (" +
                    IecSize(gap.size * map.logical_sector_size) + ")" +
                    (gap.inside_extended ? ", inside the extended partition" : ""));
  }
  for (const UnexaminedSpace& space : map.unexamined)
    lines.push_back(UnexaminedLine(map, space));
  for (const LostVolume& volume : map.lost_volumes)
    lines.push_back(LostVolumeLine(map, volume));

  lines.push_back("");
  // The titles go in as the first row, so the column widths allow for them as well.
  std::vector<std::vector<std::string>> rows = {PartitionColumnTitles()};
  for (const MapPartition& p : map.partitions)
    rows.push_back(PartitionCells(p, map.logical_sector_size));
  if (map.partitions.empty()) {
    lines.push_back("No partitions.");
  } else {
    for (auto& line : TableLines(rows))
      lines.push_back(std::move(line));
  }

  if (map.sector_zero_filesystem) {
    lines.push_back("");
    // The first line goes beside the heading and the remaining ones follow below; the partitions
    // use the same layout.
    lines.push_back("Sector 0 : " + FileSystemLines(*map.sector_zero_filesystem).front());
    const auto more = FileSystemLines(*map.sector_zero_filesystem);
    lines.insert(lines.end(), more.begin() + 1, more.end());
  }
  for (const MapPartition& p : map.partitions) {
    // Partitions with nothing to tell get no section: no recognised file system, no decoded fields
    // and no read error. Their row in the table above still carries the short form.
    if (!p.filesystem ||
        (!p.filesystem->Found() && p.filesystem->fields.empty() && p.filesystem->read_error == 0))
      continue;
    const auto fs_lines = FileSystemLines(*p.filesystem);
    lines.push_back("");
    lines.push_back("Partition " + std::to_string(p.number) + " : " + fs_lines.front());
    lines.insert(lines.end(), fs_lines.begin() + 1, fs_lines.end());
  }

  lines.push_back("");
  lines.push_back("Findings :");
  // An explicit "none" shows that the list is complete and empty.
  if (map.findings.empty())
    lines.push_back("none");
  for (const Finding& finding : map.findings)
    lines.push_back(FindingLine(finding));
  return lines;
}

}  // namespace bootlens
