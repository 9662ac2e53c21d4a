// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "app/colour.h"
#include "health/health_report.h"
#include "text/text_pane.h"

namespace bootlens {

enum class PaneId {
  kMBRhex,
  kMBRascii,
  kPBRhex,
  kPBRascii,
  kPart1,
  kPart2,
  kPart3,
  kPart4,
  kResult1,
  kResult2,
  kMessages,
  kIOCTL1,
  kIOCTL2,
  kSmart,
  kDiskMapSummary,   // the disk, its table and GPT headers above the partition table
  kDiskMapFields,    // the selected partition's file-system fields
  kDiskMapFindings,  // the map's findings
};

// The partition pane MemoPart1..MemoPart4 of partition 1..4.
inline PaneId PartitionPane(int partition) {
  return static_cast<PaneId>(static_cast<int>(PaneId::kPart1) + partition - 1);
}

enum class LabelId {
  kVendorId,
  kProductId,
  kSerialNumber,
  kDiskType,
  kBootRecordTitle,  // the caption above the boot-record dumps
  kDriveLocation,    // which device node or image file the selected drive number is
  kSectorSize,       // the logical sector size the analysis uses and where it came from
};

enum class PageId {
  kMain,
  kMasterBootRecord,
  kPartitionBootRecord,
  kSmartReport,
  kDiskMap,
  kSectors,
  kSearch,
  kFiles,
  kBoot,
  kAbout,
};
enum class MbrPageId { kMbr, kPartitionTableContent };

// What the window's commands need of its controls. The Qt window and the text front end
// implement it; the commands never see a widget.
class MainView {
 public:
  virtual ~MainView() = default;

  virtual TextPane& Pane(PaneId id) = 0;
  virtual void SetPaneBackground(PaneId id, Colour colour) = 0;
  virtual void SetPaneFontColour(PaneId id, Colour colour) = 0;

  virtual void SetLabelText(LabelId id, const std::string& text) = 0;
  virtual std::string LabelText(LabelId id) const = 0;

  // The speed buttons "Partition 1".."Partition 4".
  virtual void SetPartitionButtonColour(int partition, Colour colour) = 0;
  virtual void SetPartitionButtonVisible(int partition, bool visible) = 0;

  virtual void SetMessagesPanelVisible(bool visible) = 0;
  virtual bool MessagesPanelVisible() const = 0;

  // A modal box with the text and one OK button.
  virtual void ShowMessage(const std::string& text) = 0;

  // Several panes refreshed between these two calls are laid out and painted once.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

  // The drive-number spin edit. Setting it from a command raises no change event.
  virtual int DriveNumber() const = 0;
  virtual void SetDriveNumber(int value) = 0;

  virtual void ActivatePage(PageId page) = 0;
  virtual void ActivateMbrPage(MbrPageId page) = 0;

  // The text of the comment edit for the log file.
  virtual std::string Comment() const = 0;

  // The Disk Map page's partition table: column titles and one row of cells per partition.
  virtual void SetDiskMapTable(const std::vector<std::string>& titles,
                               const std::vector<std::vector<std::string>>& rows) = 0;
  // Shows a drive's health report in the health view of the S.M.A.R.T. page, replacing the
  // one shown before.
  virtual void ShowHealth(const HealthReport& report) = 0;
};

// Brackets a scope in BeginUpdate/EndUpdate, closing it on every way out.
class UpdateBracket {
 public:
  explicit UpdateBracket(MainView& view) : view_(view) { view_.BeginUpdate(); }
  ~UpdateBracket() { view_.EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  MainView& view_;
};

}  // namespace bootlens
