// SPDX-License-Identifier: Apache-2.0
#include "boot/boot_lines.h"

#include "diskmap/disk_map_lines.h"
#include "diskmap/iec_size.h"
#include "text/number_format.h"

namespace bootlens {

// Renders a boot analysis as lines of plain text, without judging anything itself.
// BootAnalysisLines sets the order of the sections and indents them; the helpers each turn one
// location, EFI system partition, firmware entry or drive capacity into text. They build a line
// from left to right and return early once the rest would depend on data that is not there, so a
// failed read still yields a complete line.
std::string BootLocationLine(const BootLocation& location) {
  std::string line = location.place;
  // Only a partition's place gets its sector added; the other location is sector 0, which its
  // place already names.
  if (location.partition)
    line += " (sector " + Dec(location.sector) + ")";
  if (location.read_error != 0)
    return line + ": " + location.read_error_text;
  line += ": " + location.code.name;
  if (!location.code.version.empty())
    line += ", version " + location.code.version;
  // The hash is the only handle on code that no fingerprint matched, so known families go without
  // it.
  if (location.code.family == BootFamily::kUnknown)
    line += ", SHA-256 " + location.code.sha256;
  return line;
}

namespace {

// A fat_bits of 0 means that no FAT was decoded, so the head line is all there is. Otherwise the
// head reads like "partition 1 (sector 2048): FAT32" and one deeper-indented line follows per
// loader.
std::vector<std::string> EspLines(const EspReport& esp) {
  std::string head = "  partition " + Dec(esp.partition) + " (sector " + Dec(esp.start) + "): ";
  if (esp.fat_bits == 0)
    return {head + (esp.filesystem.empty() ? "no file system" : esp.filesystem) +
            (esp.error.empty() ? "" : ", " + esp.error)};
  std::vector<std::string> lines;
  lines.push_back(head + "FAT" + Dec(static_cast<uint64_t>(esp.fat_bits)) +
                  (esp.efi_directory ? "" : ", no \\EFI\\ directory") +
                  (esp.error.empty() ? "" : ", " + esp.error));
  for (const EspLoader& loader : esp.loaders)
    lines.push_back("    " + loader.path + ", " + Dec(loader.size) + " bytes" +
                    (loader.pe_image ? "" : ", not an EFI application") +
                    (loader.fallback ? " (the fallback loader)" : ""));
  return lines;
}

std::string FirmwareEntryLine(const FirmwareEntry& entry) {
  std::string line = entry.name;
  // Positions count from 0, so the first entry prints as "1. in BootOrder".
  if (entry.order_position)
    line += " [" + Dec(static_cast<uint64_t>(*entry.order_position + 1)) + ". in BootOrder]";
  if (!entry.option)
    return line + ": " + entry.error;
  const EfiLoadOption& option = *entry.option;
  line += " \"" + option.description + "\"" + (option.active ? "" : " (inactive)");
  if (!option.hard_drive) {
    // The node kinds stand in where libefivar could not format the path.
    const std::string& path = option.device_path.empty() ? option.other_nodes : option.device_path;
    return line + (path.empty() ? "" : ": device path " + path);
  }
  line += ": partition " + option.hard_drive->signature + " " + option.file_path;
  // With no disk found there is no partition number or file to report either.
  if (entry.disk.empty())
    return line + ", on no disk";
  line += ", " + entry.disk + " partition " + Dec(entry.partition.value_or(0));
  // The outer test asks whether presence is known, the inner one what it is; an unknown presence
  // adds no words.
  if (entry.file_present)
    line += *entry.file_present ? ", file present" : ", file missing";
  return line;
}

// An unchecked drive still shows the sector count it reported, as in "IDENTIFY DEVICE: 1000
// sectors; not checked: ..." followed by the reason.
std::string CapacityLine(const DriveCapacity& capacity) {
  std::string line;
  if (capacity.user_sectors > 0 || capacity.Checked())
    line = "IDENTIFY DEVICE: " + Dec(capacity.user_sectors) + " sectors; ";
  if (!capacity.Checked())
    return line + "not checked: " + capacity.not_checked;
  // Dereferencing native_sectors relies on Checked() being true only when that count is set.
  line +=
      NativeMaxCommandName(capacity.lba48) + ": " + Dec(*capacity.native_sectors) + " sectors: ";
  const uint64_t hidden = capacity.HiddenSectors();
  if (hidden == 0)
    return line + "no host protected area";
  // The size is worked out in 512-byte units: 2097152 hidden sectors make 1 GiB.
  return line + "a host protected area of " + Dec(hidden) + " sectors (" + IecSize(hidden * 512) +
         " in 512-byte sectors)";
}

}  // namespace

// The verdict, boot code and findings sections are always printed, while the others appear only
// when the analysis has data for them.
std::vector<std::string> BootAnalysisLines(const BootAnalysis& analysis) {
  std::vector<std::string> lines;
  lines.push_back("Boot analysis of " + analysis.location);
  lines.push_back("Verdict: " + BootVerdictText(analysis));
  for (const std::string& line : analysis.verdict)
    lines.push_back("  " + line);
  lines.push_back("");
  lines.push_back("Boot code:");
  for (const BootLocation& location : analysis.locations) {
    lines.push_back("  " + BootLocationLine(location));
    for (const BootLink& link : location.chain)
      lines.push_back(std::string("    -> ") + (link.holds ? "" : "[broken] ") + link.text);
  }
  if (!analysis.esps.empty()) {
    lines.push_back("");
    lines.push_back("EFI system partitions:");
    // The returned vector lives until the inner loop ends, so its strings can be moved out.
    for (const EspReport& esp : analysis.esps)
      for (std::string& line : EspLines(esp))
        lines.push_back(std::move(line));
  }
  if (analysis.firmware) {
    lines.push_back("");
    lines.push_back("Firmware boot entries:");
    // Holds the last non-empty message, printed once after the list.
    std::string path_error;
    for (const FirmwareEntry& entry : analysis.firmware->entries) {
      lines.push_back("  " + FirmwareEntryLine(entry));
      if (entry.option && !entry.option->device_path_error.empty())
        path_error = entry.option->device_path_error;
    }
    // Firmware data without entries says "none"; without firmware data the whole section is
    // missing.
    if (analysis.firmware->entries.empty())
      lines.push_back("  none");
    // Said once: the library fails to load for every entry alike.
    if (!path_error.empty())
      lines.push_back("  device paths shown by their node types: " + path_error);
  }
  if (!analysis.hybrid.empty()) {
    lines.push_back("");
    lines.push_back("Hybrid MBR:");
    for (const HybridEntry& entry : analysis.hybrid)
      lines.push_back("  " + entry.text);
  }
  if (analysis.capacity) {
    lines.push_back("");
    lines.push_back("Drive capacity:");
    lines.push_back("  " + CapacityLine(*analysis.capacity));
  }
  lines.push_back("");
  lines.push_back("Findings:");
  if (analysis.findings.empty())
    lines.push_back("  none");
  for (const Finding& finding : analysis.findings)
    lines.push_back("  " + FindingLine(finding));
  return lines;
}

}  // namespace bootlens
