// SPDX-License-Identifier: Apache-2.0
#include "scan/sfdisk_proposal.h"

#include <algorithm>
#include <cctype>

#include "text/number_format.h"

namespace bootlens {
namespace {

constexpr uint64_t kMbrLimit = uint64_t{1} << 32;
constexpr size_t kMbrSlots = 4;
constexpr uint64_t kGptArrayBytes = 16384;

// A find as the script will write it.
struct Planned {
  const ScanFind* find = nullptr;
  uint64_t start = 0;
  uint64_t sectors = 0;
  bool logical = false;

  uint64_t End() const { return start + sectors - 1; }
};

// The sectors a partition table of the label leaves for partitions.
struct Usable {
  uint64_t first = 1;
  uint64_t last = 0;
};

Usable UsableSectors(bool gpt, const ProposalFacts& facts) {
  if (facts.disk_sectors == 0)
    return {1, 0};
  if (!gpt)
    return {1, facts.disk_sectors - 1};
  const uint64_t array = (kGptArrayBytes + facts.sector_size - 1) / facts.sector_size;
  const uint64_t tail = 1 + array;
  return {2 + array, facts.disk_sectors > tail ? facts.disk_sectors - 1 - tail : 0};
}

// A partition as large as the table that named it made it, else as its volume.
uint64_t ProposedSectors(const ScanFind& find) {
  return std::max<uint64_t>(find.table_sectors != 0 ? find.table_sectors : find.sectors, 1);
}

std::string Describe(const ScanFind& find) {
  const std::string what = !find.type.empty() ? find.type
                           : find.logical     ? "logical partition"
                                              : "partition";
  return "the " + what + " at " + std::to_string(find.start);
}

// The finds cut to the usable sectors and to the start of the next, each change noted.
std::vector<Planned> FitToDisk(const std::vector<ScanFind>& found, const Usable& usable,
                               std::vector<std::string>& notes) {
  std::vector<Planned> planned;
  for (const ScanFind& find : found) {
    const uint64_t sectors = ProposedSectors(find);
    const uint64_t end = find.start + sectors - 1;
    if (find.start < usable.first || find.start > usable.last) {
      notes.push_back(Describe(find) + " lies outside the sectors a table of this disk can hold (" +
                      std::to_string(usable.first) + "-" + std::to_string(usable.last) +
                      "): left out");
      continue;
    }
    Planned p{&find, find.start, sectors, false};
    if (end > usable.last || end < find.start) {
      p.sectors = usable.last - find.start + 1;
      notes.push_back(Describe(find) + " reaches to sector " + std::to_string(end) +
                      ", past the end of the disk: proposed to end at " +
                      std::to_string(usable.last) + ", the last sector the table can hold");
    }
    planned.push_back(p);
  }
  for (size_t i = 0; i + 1 < planned.size(); ++i) {
    Planned& p = planned[i];
    const uint64_t next = planned[i + 1].start;
    if (p.End() >= next) {
      p.sectors = next - p.start;
      notes.push_back(Describe(*p.find) + " reaches into the partition at " + std::to_string(next) +
                      ": proposed to end at " + std::to_string(next - 1));
    }
  }
  return planned;
}

// A GPT name as an sfdisk script takes it: sfdisk reads \xHH, and a quote would end the value.
std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\' || byte < 0x20 || byte == 0x7F)
      quoted += "\\x" + Hex(byte, 2);
    else
      quoted += ch;
  }
  return quoted + "\"";
}

std::string Line(uint64_t start, uint64_t sectors, const std::string& type) {
  return "start=" + std::to_string(start) + ", size=" + std::to_string(sectors) + ", type=" + type;
}

std::string HeaderLines(const std::string& label, const ProposalFacts& facts) {
  std::string header = "label: " + label + "\n";
  const std::string& id = label == "gpt" ? facts.disk_guid : facts.disk_signature;
  if (!id.empty())
    header += "label-id: " + id + "\n";
  header += "unit: sectors\n";
  if (label == "gpt") {
    const Usable usable = UsableSectors(true, facts);
    header += "first-lba: " + std::to_string(usable.first) + "\n";
    if (usable.last >= usable.first)
      header += "last-lba: " + std::to_string(usable.last) + "\n";
  }
  return header + "sector-size: " + std::to_string(facts.sector_size) + "\n\n";
}

std::string GptScript(const std::vector<ScanFind>& found, const ProposalFacts& facts,
                      std::vector<std::string>& notes) {
  std::string script = HeaderLines("gpt", facts);
  for (const Planned& p : FitToDisk(found, UsableSectors(true, facts), notes)) {
    const ScanFind& find = *p.find;
    script += Line(p.start, p.sectors, GptTypeForFileSystem(find));
    if (!find.proposed_uuid.empty())
      script += ", uuid=" + find.proposed_uuid;
    if (!find.proposed_name.empty())
      script += ", name=" + QuotedName(find.proposed_name);
    if (find.proposed_attributes != 0)
      script += ", attrs=\"" + SfdiskAttributes(find.proposed_attributes) + "\"";
    script += "\n";
  }
  return script;
}

std::string LowerHex(uint8_t value) {
  std::string text = Hex(value, 1);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

bool Inside(const Planned& p, uint64_t first, uint64_t last) {
  return p.start > first && p.End() <= last;
}

// The MBR script, or nothing when the finds do not fit an MBR: more than four primaries, or
// logical partitions without room for their extended boot records.
std::optional<std::string> DosScript(const std::vector<ScanFind>& found, const ProposalFacts& facts,
                                     std::vector<std::string>& notes) {
  const Usable usable = UsableSectors(false, facts);
  std::vector<std::string> fit_notes;
  std::vector<Planned> planned = FitToDisk(found, usable, fit_notes);

  // The extended partition: the MBR's, else one around the finds that extended boot records
  // name, else, with more than four finds, one around all from the fourth on.
  bool have_extended = false;
  uint64_t ext_first = 0;
  uint64_t ext_last = 0;
  uint8_t ext_type = 0x05;
  if (facts.extended && facts.extended->sectors != 0) {
    have_extended = true;
    ext_first = facts.extended->start;
    ext_last = ext_first + facts.extended->sectors - 1;
    ext_type = facts.extended->type;
    if (ext_last > usable.last) {
      fit_notes.push_back("the extended partition at " + std::to_string(ext_first) +
                          " reaches to sector " + std::to_string(ext_last) +
                          ", past the end of the disk: proposed to end at " +
                          std::to_string(usable.last));
      ext_last = usable.last;
    }
  } else {
    // From the first find an extended boot record names (or the fourth, when more than four
    // have no table to say otherwise) to the last it names; primaries after it stay primaries
    // while the four slots hold them.
    size_t first_logical = planned.size();
    size_t last_logical = 0;
    for (size_t i = 0; i < planned.size(); ++i) {
      if (planned[i].find->logical) {
        first_logical = std::min(first_logical, i);
        last_logical = i;
      }
    }
    if (!facts.mbr_seen && planned.size() > kMbrSlots && first_logical >= kMbrSlots - 1) {
      first_logical = kMbrSlots - 1;
      last_logical = std::max(last_logical, first_logical);
    }
    if (first_logical < planned.size()) {
      const size_t primaries_around = first_logical + (planned.size() - 1 - last_logical);
      if (primaries_around + 1 > kMbrSlots)
        last_logical = planned.size() - 1;
      const ScanFind& first = *planned[first_logical].find;
      const uint64_t before = first_logical == 0 ? 0 : planned[first_logical - 1].End();
      const bool ebr_known = first.logical && first.table_sector < first.start &&
                             first.table_sector > before && first.table_sector != 0;
      have_extended = true;
      ext_first = ebr_known ? first.table_sector : first.start - 1;
      ext_last = planned[last_logical].End();
      for (size_t i = first_logical; i <= last_logical; ++i)
        planned[i].logical = true;
    }
  }

  std::vector<const Planned*> primaries;
  std::vector<const Planned*> logicals;
  for (Planned& p : planned) {
    p.logical = have_extended && (p.logical || p.find->logical || Inside(p, ext_first, ext_last));
    if (p.logical && !Inside(p, ext_first, ext_last))
      return std::nullopt;
    if (!p.logical && have_extended && p.start <= ext_last && ext_first <= p.End())
      return std::nullopt;  // crosses the extended partition
    (p.logical ? logicals : primaries).push_back(&p);
  }
  if (primaries.size() + (have_extended ? 1 : 0) > kMbrSlots ||
      (have_extended && (ext_first == 0 || ext_first >= kMbrLimit)))
    return std::nullopt;
  // Each logical partition needs a sector before it, free of the one before, for its record.
  uint64_t free_from = ext_first;
  for (const Planned* p : logicals) {
    if (p->start <= free_from)
      return std::nullopt;
    free_from = p->End() + 1;
  }

  std::string script = HeaderLines("dos", facts);
  const auto add = [&script](const Planned& p) {
    script += Line(p.start, p.sectors, MbrTypeForFileSystem(*p.find)) +
              (p.find->bootable ? ", bootable" : "") + "\n";
  };
  for (const Planned* p : primaries)
    add(*p);
  if (have_extended)
    script += Line(ext_first, ext_last - ext_first + 1, LowerHex(ext_type)) + "\n";
  for (const Planned* p : logicals)
    add(*p);
  notes.insert(notes.end(), fit_notes.begin(), fit_notes.end());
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

std::string SfdiskAttributes(uint64_t attributes) {
  static const char* const kNamed[] = {"RequiredPartition", "NoBlockIOProtocol",
                                       "LegacyBIOSBootable"};
  std::string text;
  for (int bit = 0; bit < 3; ++bit) {
    if ((attributes >> bit) & 1)
      text += std::string(text.empty() ? "" : " ") + kNamed[bit];
  }
  // Bits 3-47 are reserved: sfdisk writes only the type-specific bits 48-63 by number.
  std::string guid_bits;
  for (int bit = 48; bit < 64; ++bit) {
    if ((attributes >> bit) & 1)
      guid_bits += (guid_bits.empty() ? "" : ",") + std::to_string(bit);
  }
  if (!guid_bits.empty())
    text += std::string(text.empty() ? "" : " ") + "GUID:" + guid_bits;
  return text;
}

SfdiskProposal ProposeSfdiskScript(const std::vector<ScanFind>& found, const ProposalFacts& facts) {
  if (found.empty())
    return {};
  SfdiskProposal proposal;
  const bool past_mbr = std::any_of(found.begin(), found.end(), [](const ScanFind& f) {
    return f.start + f.sectors > kMbrLimit;
  });
  const bool any_logical =
      std::any_of(found.begin(), found.end(), [](const ScanFind& f) { return f.logical; });
  // More than four volumes with no extended boot record among the evidence were not logical
  // partitions: an MBR could hold them only by making up extended boot records between them.
  const bool gpt = facts.gpt_seen || facts.protective_mbr || past_mbr ||
                   (!any_logical && !facts.mbr_seen &&
                    (facts.live_table == TableKind::kGpt ||
                     facts.live_table == TableKind::kHybrid || found.size() > kMbrSlots));
  if (!gpt) {
    if (std::optional<std::string> script = DosScript(found, facts, proposal.notes)) {
      proposal.label = "dos";
      proposal.script = std::move(*script);
      return proposal;
    }
    proposal.notes.push_back("the finds do not fit an MBR: proposed as a GPT");
  }
  proposal.label = "gpt";
  proposal.script = GptScript(found, facts, proposal.notes);
  return proposal;
}

}  // namespace bootlens
