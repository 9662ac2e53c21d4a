// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bootlens {

// Which page a screenshot shows; kPartitionTable is the "Partition Table Content" page inside
// "Master Boot Record".
// kHealth is the drive health view of the S.M.A.R.T. page, after its button was clicked.
enum class ScreenshotPage {
  kMain,
  kMbr,
  kPartitionTable,
  kPartitionBootRecord,
  kSmart,
  kHealth,
  kDiskMap,
  kSectors,
  kSearch,
  kFiles,
  kBoot,
  kAbout,
};

struct WindowOptions {
  std::string screenshot;  // PNG file to write; empty for the interactive window
  std::optional<ScreenshotPage> page;
  std::optional<int> partition;             // partition button 1..4 to click first
  std::optional<std::string> sector;        // the sector the Sectors page goes to
  std::optional<std::string> files_volume;  // the volume start the Files page opens ("p1")
  std::optional<uint32_t> sector_size;      // for image files; block devices keep their own
  std::optional<std::string> mapfile;       // ddrescue's map of the first PATH
  bool help = false;
  bool version = false;
  std::vector<std::string> paths;
};

struct ParsedWindowOptions {
  std::optional<WindowOptions> options;
  std::string error;  // one-line reason when options is empty
};

// Parses the arguments after the program name (Qt's own arguments already removed).
ParsedWindowOptions ParseWindowOptions(const std::vector<std::string>& args);

std::string WindowUsage();

}  // namespace bootlens
