// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/options.h"

namespace bootlens {

// --files WHERE[:PATH] as text: a heading naming the volume, then one line per entry as it
// arrives (kind, size, modified, flags, path); what could not be read on `err`. 0 when the
// listing was whole, 1 when the volume did not open, the listing stopped or a directory was
// not read, 2 when WHERE names no sector of the disk.
int PrintFilesReport(const ReportOptions& options, std::ostream& out, std::ostream& err);

// The same as the "files" member of the JSON document; status as above.
struct FilesJson {
  nlohmann::json files;
  int status = 0;
};
FilesJson ListFilesJson(const ReportOptions& options, std::ostream& err);

// --extract WHERE[:PATH] --to DIR [--deleted]: 0 when every file was copied whole, 1 when one
// could not be (each named on `err`), the volume did not open, the destination was refused or
// filled up, 2 when WHERE names no sector.
int RunExtract(const ReportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bootlens
