// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/view.h"
#include "text/memory_pane.h"
#include "text/message_sink.h"

namespace bootlens {

// A window without a screen: panes in memory, every colour, caption and visibility kept so
// that the text front end can print it and tests can look at it.
class MemoryView : public MainView {
 public:
  explicit MemoryView(MessageSink message_sink = nullptr);

  // Creates the pane if the id has no entry yet. A returned reference stays valid when more panes
  // are added, since std::map does not move its elements.
  TextPane& Pane(PaneId id) override { return panes_[id]; }
  void SetPaneBackground(PaneId id, Colour colour) override { backgrounds_[id] = colour; }
  void SetPaneFontColour(PaneId id, Colour colour) override { font_colours_[id] = colour; }
  void SetLabelText(LabelId id, const std::string& text) override { labels_[id] = text; }
  std::string LabelText(LabelId id) const override;
  // `partition` is the map key as it stands, 1 to 4 for the buttons set up by the constructor;
  // another number adds an entry.
  void SetPartitionButtonColour(int partition, Colour colour) override {
    button_colours_[partition] = colour;
  }
  void SetPartitionButtonVisible(int partition, bool visible) override {
    button_visible_[partition] = visible;
  }
  void SetMessagesPanelVisible(bool visible) override { messages_panel_visible_ = visible; }
  bool MessagesPanelVisible() const override { return messages_panel_visible_; }
  void ShowMessage(const std::string& text) override;
  // Only counts, as there is no drawing to hold back: two nested calls give a depth of 2, and two
  // EndUpdate() calls bring it back to 0.
  void BeginUpdate() override { ++update_depth_; }
  void EndUpdate() override { --update_depth_; }
  int DriveNumber() const override { return drive_number_; }
  // Stores the number and calls no handler, so code that wants the form to react must call its
  // SpinEdit1Change() as well.
  void SetDriveNumber(int value) override { drive_number_ = value; }
  void ActivatePage(PageId page) override { active_page_ = page; }
  void ActivateMbrPage(MbrPageId page) override { active_mbr_page_ = page; }
  std::string Comment() const override { return comment_; }
  // Copies both arguments and replaces the previous table as a whole.
  void SetDiskMapTable(const std::vector<std::string>& titles,
                       const std::vector<std::vector<std::string>>& rows) override {
    disk_map_titles_ = titles;
    disk_map_rows_ = rows;
  }
  void ShowHealth(const HealthReport& report) override { health_ = report; }

  void SetComment(std::string comment) { comment_ = std::move(comment); }
  // Unlike Pane(), this creates nothing: at() throws std::out_of_range for an id without an entry.
  // The colour and visibility getters below behave the same way.
  const MemoryPane& PaneAt(PaneId id) const { return panes_.at(id); }
  const std::vector<std::string>& Messages() const { return messages_; }
  Colour PaneBackground(PaneId id) const { return backgrounds_.at(id); }
  Colour PaneFontColour(PaneId id) const { return font_colours_.at(id); }
  Colour PartitionButtonColour(int partition) const { return button_colours_.at(partition); }
  bool PartitionButtonVisible(int partition) const { return button_visible_.at(partition); }
  PageId ActivePage() const { return active_page_; }
  // Zero once each BeginUpdate() has had its EndUpdate().
  int UpdateDepth() const { return update_depth_; }
  const std::vector<std::string>& DiskMapTitles() const { return disk_map_titles_; }
  const std::vector<std::vector<std::string>>& DiskMapRows() const { return disk_map_rows_; }
  // The health report last shown, if any.
  const std::optional<HealthReport>& Health() const { return health_; }

 private:
  // May be empty; ShowMessage() tests it before the call.
  MessageSink message_sink_;
  std::map<PaneId, MemoryPane> panes_;
  std::map<PaneId, Colour> backgrounds_;
  std::map<PaneId, Colour> font_colours_;
  std::map<LabelId, std::string> labels_;
  // Keyed by partition number, counted from 1, not by a zero-based index.
  std::map<int, Colour> button_colours_;
  std::map<int, bool> button_visible_;
  // Texts given to ShowMessage(), oldest first; they accumulate for the life of the view.
  std::vector<std::string> messages_;
  bool messages_panel_visible_ = false;
  int update_depth_ = 0;
  int drive_number_ = 0;
  PageId active_page_ = PageId::kMain;
  MbrPageId active_mbr_page_ = MbrPageId::kMbr;
  std::string comment_;
  std::vector<std::string> disk_map_titles_;
  std::vector<std::vector<std::string>> disk_map_rows_;
  // Empty until the first ShowHealth(), which tells "nothing shown yet" from a report whose
  // verdict is unknown.
  std::optional<HealthReport> health_;
};

}  // namespace bootlens
