#pragma once

#include <map>

#include "app/qt/main_controls.h"
#include "app/qt/message_box.h"
#include "app/qt/plain_text_pane.h"
#include "app/view.h"

namespace bootlens {

// MainView over the Qt window's controls: what the commands ask of a control, done to the
// widget. No analysis happens here.
class QtMainView : public MainView {
 public:
  QtMainView(QWidget& window, const MainControls& controls, MessagePresenter present_message);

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
  QWidget& window_;
  const MainControls& controls_;
  MessagePresenter present_message_;
  std::map<PaneId, PlainTextPane> panes_;
  int update_depth_ = 0;
};

}  // namespace bootlens
