// SPDX-License-Identifier: Apache-2.0
// Feeds an arbitrary disk image through everything that reads disk bytes: the start-up
// analysis, the four partition commands (boot records, the extended chain, the checks), the
// drive layout rebuilt from raw sectors and the log lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/log_command.h"
#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/drive_catalogue.h"
#include "diskio/scripted_drive_source.h"
#include "logfile/log_lines.h"

using namespace bootlens;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(data, data + size));
  ScopedActiveCatalogue catalogue(DriveCatalogue({drive}));
  MemoryView view;
  MainForm form(view);
  form.FormCreate();
  for (int n = 1; n <= 4; ++n)
    form.AnalyzePartitionsClick(PartitionButton(n));
  form.ButtonIOCLTClick();
  ForEachLogLine("fuzz", WindowLogPanes(view), [](std::string&&) {});
  return 0;
}
