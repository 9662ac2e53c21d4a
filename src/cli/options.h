// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// A volume and a path in it as --files and --extract take them: WHERE in --sector's forms
// (p2, 2048, 0x800 ...), then ":PATH" or a separate PATH; the root when none is given.
struct VolumeArgument {
  std::string where;
  std::string path = "/";
};
VolumeArgument SplitVolumeArgument(const std::string& text);

struct ReportOptions {
  int drive = 0;
  std::string comment;
  bool comment_given = false;
  int partition = 1;
  std::optional<uint32_t> sector_size;  // for image files; block devices keep their own
  std::optional<std::string> mapfile;   // ddrescue's map of the first PATH
  bool partition_given = false;
  bool boot_record = false;
  bool layout = false;
  bool log = false;
  bool smart = false;
  bool map = false;
  bool boot = false;
  bool json = false;
  bool health = false;
  bool list = false;
  std::optional<std::string> sector;  // --sector: an address as ParseLba reads it
  uint32_t sector_count = 1;          // --count, 1 to kMaxSectorCount
  bool scan = false;                  // search the whole disk for lost partitions
  bool deep = false;
  // --from and --to as typed (any form --sector takes); the report resolves them against the
  // disk into scan_from and scan_to before anything is printed.
  std::optional<std::string> scan_from_text;
  std::optional<std::string> scan_to_text;
  std::optional<uint64_t> scan_from;
  std::optional<uint64_t> scan_to;
  std::optional<VolumeArgument> files;    // --files WHERE[:PATH]
  std::optional<VolumeArgument> extract;  // --extract WHERE[:PATH]
  std::optional<std::string> extract_to;  // --to DIR, with --extract
  bool deleted = false;                   // --deleted: --extract also recovers deleted files
  bool help = false;
  bool version = false;
  std::vector<std::string> paths;
};

// The most sectors one --sector prints: 128 KiB of 512-byte sectors, 1 MiB of 4096-byte ones.
constexpr uint32_t kMaxSectorCount = 256;

struct ParsedOptions {
  std::optional<ReportOptions> options;
  std::string error;  // one-line reason when options is empty
};

ParsedOptions ParseReportOptions(const std::vector<std::string>& args);

std::string ReportUsage();

}  // namespace bootlens
