// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/qt/main_controls.h"
#include "app/qt/message_box.h"
#include "app/qt/plain_text_pane.h"
#include "app/view.h"

namespace bootlens {

// MainView over the Qt window's controls: what the commands ask of a control, done to the
// widget. No analysis happens here.
// The window builds a page when it is first opened, but the commands write to every pane and
// caption from the start: what they wrote to a control that does not exist yet is kept here
// and handed to it when its page is built (ControlsBuilt).
class QtMainView : public MainView {
 public:
  // `build_page` builds a page that is not built yet; it is asked for the pages whose
  // controls are filled here as a whole (the disk map table, the health view).
  QtMainView(QWidget& window, const MainControls& controls, MessagePresenter present_message,
             std::function<void(PageId)> build_page);

  // Hands what was written so far to the controls of a page just built.
  void ControlsBuilt();

  TextPane& Pane(PaneId id) override { return panes_.at(id); }
  void SetPaneBackground(PaneId id, Colour colour) override;
  void SetPaneFontColour(PaneId id, Colour colour) override;

  void SetLabelText(LabelId id, const std::string& text) override;
  std::string LabelText(LabelId id) const override;

  void SetPartitionButtonColour(int partition, Colour colour) override;
  void SetPartitionButtonVisible(int partition, bool visible) override;

  void SetMessagesPanelVisible(bool visible) override;
  bool MessagesPanelVisible() const override;

  void ShowMessage(const std::string& text) override;

  void BeginUpdate() override;
  void EndUpdate() override;

  int DriveNumber() const override;
  void SetDriveNumber(int value) override;

  void ActivatePage(PageId page) override;
  void ActivateMbrPage(MbrPageId page) override;

  std::string Comment() const override;

  void SetDiskMapTable(const std::vector<std::string>& titles,
                       const std::vector<std::vector<std::string>>& rows) override;
  void ShowHealth(const HealthReport& report) override;

 private:
  struct PaneColours {
    Colour background;
    Colour font;
  };

  void PaintPane(PaneId id);

  QWidget& window_;
  const MainControls& controls_;
  MessagePresenter present_message_;
  std::function<void(PageId)> build_page_;
  std::map<PaneId, PlainTextPane> panes_;
  std::map<PaneId, PaneColours> pane_colours_;
  std::map<LabelId, std::string> label_texts_;  // set by commands, for labels not built yet
  std::optional<MbrPageId> pending_mbr_page_;   // chosen before the page was built
  int update_depth_ = 0;
};

}  // namespace bootlens
