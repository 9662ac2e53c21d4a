// Feeds an arbitrary disk image through everything that reads disk bytes: the start-up
// analysis, the four partition commands (boot records, the extended chain, the checks), the
// drive layout rebuilt from raw sectors and the log lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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
  for (int n = 1; n <= 4; ++n) form.AnalyzePartitionsClick(PartitionButton(n));
  form.ButtonIOCLTClick();
  const LogPanes panes{view.Pane(PaneId::kMBRhex),
                       {&view.Pane(PaneId::kPart1), &view.Pane(PaneId::kPart2),
                        &view.Pane(PaneId::kPart3), &view.Pane(PaneId::kPart4)},
                       view.Pane(PaneId::kResult1),
                       view.Pane(PaneId::kResult2),
                       view.Pane(PaneId::kMessages)};
  BuildLogLines("fuzz", panes);
  return 0;
}
