// SPDX-License-Identifier: Apache-2.0
#include "partitions/consistency_checks.h"

#include <exception>
#include <optional>

#include "bootsector/fat_boot_record.h"
#include "partitions/partition_type_names.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Checks a master boot record for a bad signature, overlapping partitions and entry types that
// contradict the boot records, and writes the findings to a text pane. HDDcheckDependencies clears
// the pane and runs the checks in that order, which is also the order of the report. The overlap
// check decodes the entries from the sector itself, while the type check uses the entries passed
// in, so both arguments have to describe the same sector.
struct Extent {
  int64_t start = 0;
  int64_t end = 0;
};

// Turns the four entries into first and last sectors. A start of 0 marks an unused entry and
// forces the end to 0 whatever the size says; Overlap and CheckPartitionOverlaps rely on these
// zeros to leave such entries out.
std::array<Extent, 4> Extents(const SectorBuffer& mbr) {
  std::array<Extent, 4> extents;
  const auto entries = GetPartitionEntries(mbr);
  for (size_t i = 0; i < 4; ++i) {
    extents[i].start = entries[i].dLbaStart();
    extents[i].end = extents[i].start == 0
                         ? 0
                         : extents[i].start + static_cast<int64_t>(entries[i].dLbaSize()) - 1;
  }
  return extents;
}

// The tests against 0 drop unused entries. Partitions that merely touch do not overlap: with an
// end of 2047 and a start of 2048, second.start <= first.end fails. The second may also begin in
// front of the first: 5000-6000 and 1000-5500 overlap, as 1000 <= 6000 and 5000 < 5500.
bool Overlap(const Extent& first, const Extent& second) {
  return first.end > 0 && second.start > 0 && second.start <= first.end && first.start < second.end;
}

// The type an entry should carry for the file system found, and the name with the field it was
// read from. When the entry's own type is acceptable, ClaimOf puts that type into expected_type,
// so the caller needs only one comparison.
struct FileSystemClaim {
  uint8_t expected_type;
  std::string text;
};

// What a boot record says it is, when it names one of the three known file systems.
std::optional<FileSystemClaim> ClaimOf(const SectorBuffer& boot_record, uint8_t entry_type) {
  // The first match wins: the FAT16 name, then the NTFS name, then the FAT32 name.
  const FatBootRecord record = DecodeFatBootRecord(boot_record);
  if (std::string name = Fat1216TypeName(record); name == "FAT16") {
    // FAT16 is at home under 04h, 06h and 0Eh; any other type is reported against 06h.
    const bool fat16_type = entry_type == 0x04 || entry_type == 0x06 || entry_type == 0x0E;
    return FileSystemClaim{fat16_type ? entry_type : uint8_t{0x06}, name + " (FATName)"};
  }
  const BootRecordFrame& frame = record.frame;
  if (std::string name = TrimmedFieldText(frame.oem_name.data(), frame.oem_name.size());
      name == "NTFS") {
    return FileSystemClaim{0x07, name + " (OemName)"};
  }
  if (std::string name = Fat32TypeName(record); name == "FAT32") {
    // Only 0Bh and 0Ch are accepted; any other type is reported against 0Ch (FAT32 LBA).
    const uint8_t expected = (entry_type == 0x0B || entry_type == 0x0C) ? entry_type : 0x0C;
    return FileSystemClaim{expected, name + " (FATName)"};
  }
  // No known name means no claim, and the caller then reports nothing for this entry.
  return std::nullopt;
}

}  // namespace

int32_t HDDcheckDependencies(const SectorBuffer& mbr, const PartitionEntries& entries,
                             const BootRecordBuffers& boot_records, TextPane& messages,
                             const MessageSink& message_box) {
  messages.Clear();
  messages.Append("----- HDDcheckDependencies - results : -----");
  // Each result is stored before they are combined; calls written straight into the || expression
  // would skip the later checks after the first finding.
  const int32_t signature = CheckBootSignature(mbr, messages);
  const int32_t overlaps = CheckPartitionOverlaps(mbr, messages);
  const int32_t types = MBR_PBR_evaluatePartitionType(entries, boot_records, messages, message_box);
  return (signature != 0 || overlaps != 0 || types != 0) ? -1 : 0;
}

int32_t CheckBootSignature(const SectorBuffer& mbr, TextPane& messages) {
  if (mbr[510] == 0x55 && mbr[511] == 0xAA)
    return 0;
  messages.Append("");
  messages.Append("Invalid MBR Boot Signature :  " + Hex(mbr[510], 2) + "h " + Hex(mbr[511], 2) +
                  "h " + "(should be $55 $AA)");
  return -1;
}

int32_t CheckPartitionOverlaps(const SectorBuffer& mbr, TextPane& messages) {
  const auto e = Extents(mbr);
  for (size_t i = 0; i < 4; ++i) {
    if (e[i].start > 0) {
      messages.Append("");
      messages.Append("Partition " + Dec(static_cast<uint64_t>(i + 1)) +
                      " Start = " + Dec(e[i].start));
      messages.Append("            End   = " + Dec(e[i].end));
    }
  }
  bool reported = false;
  // Neighbours first, each with its short two-line form.
  for (size_t i = 0; i < 3; ++i) {
    // The pairs are tested independently, so one large partition can appear in several reports.
    if (!Overlap(e[i], e[i + 1]))
      continue;
    reported = true;
    messages.Append("");
    messages.Append("overlapping partitions " + Dec(static_cast<uint64_t>(i + 1)) + " + " +
                    Dec(static_cast<uint64_t>(i + 2)) + " :");
    messages.Append("End   = " + Dec(e[i].end));
    messages.Append("Start = " + Dec(e[i + 1].start));
  }
  // Then the pairs that are not neighbours, in the order (1,3), (1,4), (2,4).
  constexpr std::pair<size_t, size_t> kDistantPairs[] = {{0, 2}, {0, 3}, {1, 3}};
  // With the three neighbouring pairs above, these three cover all six pairs of four entries.
  for (auto [i, j] : kDistantPairs) {
    if (!Overlap(e[i], e[j]))
      continue;
    reported = true;
    // Appended rather than "P" + ...: GCC 12 at -O3 takes that insert for an overlapping copy.
    const std::string pi = std::string("P").append(Dec(static_cast<uint64_t>(i + 1)));
    const std::string pj = std::string("P").append(Dec(static_cast<uint64_t>(j + 1)));
    messages.Append("");
    messages.Append("overlapping partitions " + Dec(static_cast<uint64_t>(i + 1)) + " + " +
                    Dec(static_cast<uint64_t>(j + 1)) + " :");
    // End of the first against start of the second, then the reverse: the same two comparisons
    // that Overlap makes.
    messages.Append(pi + " End   = " + Dec(e[i].end));
    messages.Append(pj + " Start = " + Dec(e[j].start));
    messages.Append(pj + " End   = " + Dec(e[j].end));
    messages.Append(pi + " Start = " + Dec(e[i].start));
  }
  return reported ? -2 : 0;
}

int32_t MBR_PBR_evaluatePartitionType(const PartitionEntries& entries,
                                      const BootRecordBuffers& boot_records, TextPane& messages,
                                      const MessageSink& message_box) {
  int32_t result = 0;
  // An exception ends the loop, so the entries after it are not compared, but a mismatch found
  // earlier still counts in the result. The message box has to be callable here, as it is not
  // tested first.
  try {
    for (size_t i = 0; i < 4; ++i) {
      const uint8_t type = entries[i].PartitionType();
      // Unused entries are passed over before their boot record is dereferenced, so only entries
      // with a type need a buffer.
      if (type == 0)
        continue;
      const auto claim = ClaimOf(*boot_records[i], type);
      // Type 0Bh over a FAT32 boot record is expected as 0Bh and passes; type 07h over the same
      // record is expected as 0Ch and gives the warning.
      if (!claim || claim->expected_type == type)
        continue;
      result = -1;
      messages.Append("");
      messages.Append("WARNING: File System in MBR and PBR not equal !");
      messages.Append("PBR Partition FS = Type " + Hex(claim->expected_type, 1) + " =  " +
                      claim->text);
      messages.Append("But MBR says Partition is " + Hex(type, 2) + " = " + ShortTypeName(type));
    }
  } catch (const std::exception&) {
    message_box("Exception in  'MBR_PBR_evaluatePartitionType'");
  }
  return result;
}

}  // namespace bootlens
