// SPDX-License-Identifier: Apache-2.0
#include "scan/scan_lines.h"

#include <cmath>
#include <cstdio>

#include "diskio/system_error.h"
#include "diskmap/iec_size.h"

namespace bootlens {
namespace {

// At least one blank follows, so that a long value (a Btrfs label, an LVM UUID) never runs
// into the next column.
std::string Padded(std::string text, size_t width) {
  // The width includes the separating blank: "ext4" in a 19-wide column gets 15 blanks, while a
  // text of exactly 19 bytes gets one more and shifts the rest of its row.
  text.append(text.size() < width ? width - text.size() : 1, ' ');
  return text;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  // snprintf rounds to the given decimals, so 4.26 with one decimal gives "4.3", and it cuts a
  // result longer than the buffer instead of writing past it.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void AddRunLines(const ScanResult& r, std::vector<std::string>& lines) {
  lines.push_back("Search of " + r.location + " (" + std::to_string(r.sector_size) +
                  "-byte sectors), sectors " + std::to_string(r.first_sector) + " to " +
                  std::to_string(r.last_sector) + ", " +
                  (r.deep ? "every sector (--deep)"
                          : "default positions (2048-sector, 63-sector and 4 KiB boundaries)"));
  // The rate counts sectors really read, so holes don't inflate it: 409600 sectors of 512 bytes in
  // 2 s give 100 MiB/s. Multiplying as double avoids integer overflow, and a run of zero seconds
  // shows 0 instead of dividing by zero.
  const double rate_mib =
      r.seconds > 0 ? r.read_sectors * double(r.sector_size) / r.seconds / (1 << 20) : 0;
  // Fewer sectors read than scanned means the rest were passed over as holes; when both counts
  // agree the text stays empty and the line shows one number.
  const std::string holes =
      r.read_sectors < r.scanned_sectors
          ? " (read " + std::to_string(r.read_sectors) + ", the rest holes of the image)"
          : "";
  lines.push_back("Scanned " + std::to_string(r.scanned_sectors) + " sectors" + holes + " in " +
                  Fixed(r.seconds, 2) + " s, " + Fixed(rate_mib, 0) + " MiB/s read");
  if (r.unreadable_sectors == 0) {
    lines.push_back("Unreadable: none");
  } else {
    lines.push_back("Unreadable: " + std::to_string(r.unreadable_sectors) + " sectors, skipped:");
    for (const UnreadableRange& bad : r.unreadable)
      lines.push_back("  " + std::to_string(bad.first) + "-" + std::to_string(bad.last) + ": " +
                      ErrnoText(bad.error_number));
  }
  // These conditions are tested independently, so one run can report several of them, and the
  // finds are still listed afterwards.
  if (r.open_error != 0)
    lines.push_back("The search could not run: " + ErrnoText(r.open_error));
  if (r.gone_error != 0)
    lines.push_back("The disk went away at sector " + std::to_string(r.gone_at) + " (" +
                    ErrnoText(r.gone_error) + "): the search ended there, with what it found");
  if (r.cancelled)
    lines.push_back("Cancelled: the finds below come from the sectors read before");
  if (r.ended_early)
    lines.push_back("The disk ended before its reported size");
  if (r.structures_not_kept > 0)
    lines.push_back("Structures: " + std::to_string(r.structures_seen) + " seen, " +
                    std::to_string(r.structures_not_kept) + " past the limit not kept");
  for (const std::string& note : r.notes)
    lines.push_back("Note: " + note);
}

void AddFindLines(const ScanResult& r, std::vector<std::string>& lines) {
  lines.push_back("");
  lines.push_back("Found " + std::to_string(r.found.size()) + ":");
  // The heading with its zero count is already out; returning here leaves out the column titles,
  // which would stand above no rows.
  if (r.found.empty())
    return;
  lines.push_back("  " + Padded("Start", 12) + Padded("End", 12) + Padded("Sectors", 12) +
                  Padded("Size", 11) + Padded("Type", 19) + Padded("Label", 17) +
                  Padded("UUID / serial", 39) + "In table");
  for (const ScanFind& f : r.found) {
    // The version is added only where it tells more than the type: "vfat" becomes "vfat FAT32",
    // while the ext types and swap stand alone.
    const std::string type = f.type + (f.version.empty() || f.type == "ext4" || f.type == "ext3" ||
                                               f.type == "ext2" || f.type == "swap"
                                           ? ""
                                           : " " + f.version);
    const std::string in_table =
        TableCoverText(f.in_table) + (f.table_entry.empty() ? "" : " (" + f.table_entry + ")");
    // These widths must match those of the title row above, or the columns drift apart. A question
    // mark after the sector count tells that the volume keeps no size of its own.
    lines.push_back("  " + Padded(std::to_string(f.start), 12) +
                    Padded(std::to_string(f.End()), 12) +
                    Padded(std::to_string(f.sectors) + (f.size_known ? "" : "?"), 12) +
                    Padded(IecSize(f.sectors * r.sector_size), 11) + Padded(type, 19) +
                    Padded(f.label, 17) + Padded(f.uuid, 39) + in_table);
    std::string evidence;
    for (const std::string& e : f.evidence)
      evidence += (evidence.empty() ? "" : "; ") + e;
    lines.push_back("      evidence: " + evidence);
  }
}

void AddDropLines(const ScanResult& r, std::vector<std::string>& lines) {
  if (r.dropped.empty())
    return;
  lines.push_back("");
  // The heading counts the unlisted drops too: 200 listed and 50 unlisted give "Dropped 250",
  // followed by 200 rows and "... and 50 more".
  lines.push_back("Dropped " + std::to_string(r.dropped.size() + r.dropped_not_listed) +
                  " (not partitions):");
  for (const ScanDrop& d : r.dropped)
    lines.push_back("  " + d.what + " (as a volume at " + std::to_string(d.start) +
                    "): " + d.reason);
  if (r.dropped_not_listed > 0)
    lines.push_back("  ... and " + std::to_string(r.dropped_not_listed) + " more");
}

void AddTableLines(const ScanResult& r, std::vector<std::string>& lines) {
  if (r.tables.empty())
    return;
  lines.push_back("");
  lines.push_back("Table structures:");
  for (const ScanTable& t : r.tables)
    lines.push_back("  " + Padded(std::to_string(t.at), 12) + t.what +
                    (t.detail.empty() ? "" : ": " + t.detail));
  if (r.tables_not_listed > 0)
    lines.push_back("  ... and " + std::to_string(r.tables_not_listed) + " more");
}

}  // namespace

std::string TableCoverText(TableCover cover) {
  switch (cover) {
    case TableCover::kExact:
      return "yes";
    case TableCover::kPartly:
      return "partly";
    case TableCover::kNone:
      break;
  }
  return "no";
}

std::string DurationText(double seconds) {
  // This test must come before the cast below, since converting NaN, infinity or a negative value
  // of -1 or less to an unsigned integer is undefined.
  if (!std::isfinite(seconds) || seconds < 0)
    return "?";
  // One decimal is kept below ten seconds, so 4.2 gives "4.2 s" and 42.3 gives "42 s".
  if (seconds < 60)
    return Fixed(seconds, seconds < 10 ? 1 : 0) + " s";
  // The fraction is cut, not rounded: 125.9 becomes 125, shown as "2 min 5 s". From an hour on
  // seconds are dropped too, so 3725 gives "1 h 2 min".
  const auto whole = static_cast<uint64_t>(seconds);
  if (whole < 3600)
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

std::vector<std::string> ScanResultLines(const ScanResult& r) {
  std::vector<std::string> lines;
  AddRunLines(r, lines);
  AddFindLines(r, lines);
  AddDropLines(r, lines);
  AddTableLines(r, lines);
  lines.push_back("");
  // An empty script is the sign that there is no proposal; the report then ends here, without
  // proposal notes.
  if (r.proposed_sfdisk.empty()) {
    lines.push_back("No partition table proposed: nothing was found.");
    return lines;
  }
  lines.push_back(
      "Proposed partition table (an sfdisk script to review; Bootlens never writes "
      "it):");
  for (const std::string& note : r.proposal_notes)
    lines.push_back("  # " + note);
  // Splits the script at its newlines so that each line gets the report's indent. A final newline
  // adds no blank line, because the position then equals the size and the loop ends.
  size_t at = 0;
  while (at < r.proposed_sfdisk.size()) {
    const size_t end = r.proposed_sfdisk.find('\n', at);
    // Without a further newline, end is npos and the huge length is clamped by substr to the rest
    // of the text.
    lines.push_back("  " + r.proposed_sfdisk.substr(at, end - at));
    // Must stop before the step below: npos + 1 wraps to 0 and would start the script over without
    // end.
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return lines;
}

}  // namespace bootlens
