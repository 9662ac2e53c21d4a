#include "scan/sfdisk_proposal.h"

#include <algorithm>

namespace bootlens {
namespace {

constexpr uint64_t kMbrLimit = uint64_t{1} << 32;
constexpr size_t kMbrSlots = 4;

// A partition as large as the table that named it made it, else as its volume.
uint64_t ProposedSectors(const ScanFind& find) {
  return std::max(find.sectors, find.table_sectors);
}

std::string Line(const ScanFind& find, uint64_t sectors, const std::string& type,
                 const std::string& name) {
  std::string line = "start=" + std::to_string(find.start) + ", size=" + std::to_string(sectors) +
                     ", type=" + type;
  if (!name.empty()) {
    std::string quoted;
    for (char ch : name) {
      if (ch != '"' && ch != '\\')
        quoted += ch;
    }
    line += ", name=\"" + quoted + "\"";
  }
  return line + "\n";
}

std::string DosScript(const std::vector<ScanFind>& found) {
  std::string script = "label: dos\nunit: sectors\n\n";
  // Primaries first, the rest logical inside one extended partition that starts at the first
  // one's extended boot record, or a sector before it when none was found.
  size_t first_logical = found.size();
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].logical || (found.size() > kMbrSlots && i >= kMbrSlots - 1)) {
      first_logical = i;
      break;
    }
  }
  for (size_t i = 0; i < first_logical; ++i)
    script += Line(found[i], ProposedSectors(found[i]), MbrTypeForFileSystem(found[i]), "");
  if (first_logical == found.size())
    return script;
  const ScanFind& first = found[first_logical];
  const bool ebr_known =
      first.logical && first.table_sector < first.start &&
      (first_logical == 0 || first.table_sector > found[first_logical - 1].End());
  const uint64_t extended_start = ebr_known ? first.table_sector : first.start - 1;
  const uint64_t extended_end = found.back().start + ProposedSectors(found.back()) - 1;
  script += "start=" + std::to_string(extended_start) +
            ", size=" + std::to_string(extended_end - extended_start + 1) + ", type=5\n";
  for (size_t i = first_logical; i < found.size(); ++i)
    script += Line(found[i], ProposedSectors(found[i]), MbrTypeForFileSystem(found[i]), "");
  return script;
}

std::string GptScript(const std::vector<ScanFind>& found, uint32_t sector_size) {
  std::string script =
      "label: gpt\nunit: sectors\nsector-size: " + std::to_string(sector_size) + "\n\n";
  for (const ScanFind& find : found)
    script += Line(find, ProposedSectors(find), GptTypeForFileSystem(find), find.proposed_name);
  return script;
}

}  // namespace

std::string MbrTypeForFileSystem(const ScanFind& find) {
  if (!find.proposed_type.empty() && find.proposed_type.size() <= 2)
    return find.proposed_type;
  if (find.type == "vfat")
    return find.version == "FAT32" ? "c" : find.version == "FAT12" ? "1" : "6";
  if (find.type == "ntfs" || find.type == "exfat")
    return "7";
  if (find.type == "swap")
    return "82";
  if (find.type == "LVM2_member")
    return "8e";
  return "83";
}

std::string GptTypeForFileSystem(const ScanFind& find) {
  if (find.proposed_type.size() > 2)
    return find.proposed_type;
  if (find.type == "vfat" || find.type == "ntfs" || find.type == "exfat")
    return "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";  // Microsoft basic data
  if (find.type == "swap")
    return "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F";
  if (find.type == "LVM2_member")
    return "E6D6D379-F507-44C2-A23C-238F2A3DF928";
  if (find.type == "crypto_LUKS")
    return "CA7D7CCB-63ED-4C53-861C-1742536059CC";
  return "0FC63DAF-8483-4772-8E79-3D69D8477DE4";  // Linux file system data
}

SfdiskProposal ProposeSfdiskScript(const std::vector<ScanFind>& found, bool gpt_seen,
                                   TableKind live_table, uint32_t sector_size) {
  if (found.empty())
    return {};
  const bool past_mbr = std::any_of(found.begin(), found.end(), [](const ScanFind& f) {
    return f.start + f.sectors > kMbrLimit;
  });
  const bool any_logical =
      std::any_of(found.begin(), found.end(), [](const ScanFind& f) { return f.logical; });
  // More than four volumes with no extended boot record among the evidence were not logical
  // partitions: an MBR could hold them only by making up extended boot records between them.
  const bool gpt =
      past_mbr || (!any_logical && (gpt_seen || live_table == TableKind::kGpt ||
                                    live_table == TableKind::kHybrid || found.size() > kMbrSlots));
  if (gpt)
    return {"gpt", GptScript(found, sector_size)};
  return {"dos", DosScript(found)};
}

}  // namespace bootlens
