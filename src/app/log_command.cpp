// SPDX-License-Identifier: Apache-2.0
#include "app/log_command.h"

#include "app/main_form.h"

namespace bootlens {

// The partition panes are passed as pointers into `view`, so the view must outlive the returned
// value.
LogPanes WindowLogPanes(MainView& view) {
  return LogPanes{view.Pane(PaneId::kMBRhex),
                  {&view.Pane(PaneId::kPart1), &view.Pane(PaneId::kPart2),
                   &view.Pane(PaneId::kPart3), &view.Pane(PaneId::kPart4)},
                  view.Pane(PaneId::kResult1),
                  view.Pane(PaneId::kResult2),
                  view.Pane(PaneId::kMessages)};
}

LogFileOutcome WriteWindowLogFile(MainView& view, int32_t partition_one_size_mib,
                                  const LogFileSettings& settings) {
  // Captures `view` by reference, so the callback is valid only while the view exists.
  const auto message_box = [&view](const std::string& text) { view.ShowMessage(text); };
  return WriteLogFile(view.Comment(), WindowLogPanes(view), partition_one_size_mib, message_box,
                      settings);
}

void MainForm::ButtonLogFileClick() {
  // The outcome is dropped here: the user learns of it only through the message box. The settings
  // keep their defaults.
  RunGuarded([this] { WriteWindowLogFile(view_, partition_one_size_mib_); });
}

}  // namespace bootlens
