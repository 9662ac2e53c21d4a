// SPDX-License-Identifier: Apache-2.0
#include "boot/capacity_findings.h"

#include <array>
#include <string_view>

#include "boot/byte_match.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Turns signs of a wrong disk size or sector size into findings and verdict lines on an existing
// analysis. Past-the-end findings of the partition map come first, because whether there was one
// decides how severe a host protected area is. The search for a GPT header at the other sector
// size runs last, and only for images in which no GPT was found.
constexpr std::string_view kGptSignature = "EFI PART";

// The other sector size an image may have been made with.
uint32_t OtherSectorSize(uint32_t size) {
  return size == 512 ? 4096 : 512;
}

// Needs `native_sectors` to be set, which a nonzero HiddenSectors() guarantees. With 1000 user
// sectors and 1200 native ones, 200 are hidden, numbered 1000 to 1199.
void AddHostProtectedArea(const DriveCapacity& capacity, bool partitions_reach_into_it,
                          BootAnalysis& analysis) {
  const uint64_t hidden = capacity.HiddenSectors();
  std::string text = "a host protected area hides the last " + Dec(hidden) +
                     " sectors of the drive (" + Dec(capacity.user_sectors) + " to " +
                     Dec(*capacity.native_sectors - 1) + "): IDENTIFY DEVICE reports " +
                     Dec(capacity.user_sectors) + " sectors, " +
                     NativeMaxCommandName(capacity.lba48) + " " + Dec(*capacity.native_sectors) +
                     ". Neither the system nor firmware reads them";
  if (partitions_reach_into_it)
    text += ", and the partitions that reach past the reported capacity lie in them";
  text += "; a tool that changes the drive's settings (hdparm -N) can remove it, Bootlens does not";
  // Hidden sectors alone are a warning; they become an error once a partition extends past the
  // reported capacity, since part of it is then unreadable.
  analysis.findings.push_back({partitions_reach_into_it ? Severity::kError : Severity::kWarning,
                               "host-protected-area",
                               std::move(text),
                               {capacity.user_sectors},
                               0});
  if (partitions_reach_into_it)
    analysis.verdict.push_back("partitions reach into a host protected area of " + Dec(hidden) +
                               " sectors at the drive's end");
}

}  // namespace

void AddCapacityFindings(const DiskContext& disk, const DiskMap& map, BootAnalysis& analysis) {
  bool past_capacity = false;
  for (const Finding& finding : map.findings) {
    // Remembered across the whole loop, so one such partition is enough, wherever it stands in the
    // list.
    past_capacity = past_capacity || finding.code == "partition-past-end";
    if (finding.code == "partition-past-end")
      analysis.findings.push_back({Severity::kError, "partition-past-capacity",
                                   finding.text + " Firmware cannot read what lies past the "
                                                  "reported capacity (a host protected area, a "
                                                  "truncated image or a table from a larger disk).",
                                   finding.sectors, 0});
  }
  if (analysis.capacity && analysis.capacity->HiddenSectors() > 0)
    AddHostProtectedArea(*analysis.capacity, past_capacity, analysis);
  // Block devices report their own sector size; an image takes it from the user or guesses.
  if (map.block_device || map.gpt)
    return;
  // An image read with 512-byte sectors is probed at byte 4096, and one read with 4096-byte
  // sectors at byte 512: sector 1 under the other size.
  const uint32_t other = OtherSectorSize(disk.logical_sector_size);
  std::array<uint8_t, 8> bytes{};
  // The size test comes first, so an image too short for the eight signature bytes is not read; a
  // failed read ends the probe without a finding.
  if (disk.size_bytes < other + bytes.size() || disk.ReadBytes(other, bytes).error_number != 0)
    return;
  if (HoldsAt(bytes, 0, kGptSignature)) {
    analysis.findings.push_back(
        {Severity::kError,
         "gpt-other-sector-size",
         "a GPT header lies at byte " + Dec(static_cast<uint64_t>(other)) + ", where sector 1 of " +
             Dec(static_cast<uint64_t>(other)) + "-byte sectors is, but the image is read with " +
             Dec(disk.logical_sector_size) + "-byte sectors: read it with --sector-size " +
             Dec(static_cast<uint64_t>(other)),
         {1},
         0});
    analysis.verdict.push_back("the image seems made with " + Dec(static_cast<uint64_t>(other)) +
                               "-byte sectors: read it with --sector-size " +
                               Dec(static_cast<uint64_t>(other)));
    // "No boot" was concluded from sectors read at the wrong size, so it is withdrawn; other
    // levels stay. This works only if the level was judged before this call.
    if (analysis.level == BootVerdictLevel::kNoBoot)
      analysis.level = BootVerdictLevel::kUnknown;
  }
}

}  // namespace bootlens
