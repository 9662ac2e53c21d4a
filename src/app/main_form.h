// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/view.h"
#include "diskio/disk_context.h"
#include "diskio/sector_buffer.h"
#include "diskio/sector_read.h"
#include "diskmap/disk_map.h"
#include "partitions/partition_analysis.h"
#include "partitions/partition_entry.h"

namespace bootlens {

// Zeroes the bytes of `buffer` that `read` did not deliver.
void ZeroUndelivered(SectorBuffer& buffer, const TSectorReadResult& read);

// Who raised a command: the window itself, the drive-number spin edit or a partition button.
enum class Sender { kForm, kSpinEdit, kButtonPart1, kButtonPart2, kButtonPart3, kButtonPart4 };

inline Sender PartitionButton(int partition) {
  return static_cast<Sender>(static_cast<int>(Sender::kButtonPart1) + partition - 1);
}

// The main window's state and commands, free of any toolkit. It talks to its controls only
// through the MainView it is given.
class MainForm {
 public:
  // Kinds of sector 0.
  static constexpr uint8_t kDiskTypeNone = 0;
  static constexpr uint8_t kDiskTypeFat1216 = 1;
  static constexpr uint8_t kDiskTypeFat32 = 2;
  static constexpr uint8_t kDiskTypeMbr = 3;

  explicit MainForm(MainView& view);

  // Event handlers. Each runs one command to completion; an error that no command catches is
  // shown in a message box, as the toolkit's default handling would.
  void FormCreate();
  std::string FormShowTitle(const std::string& caption) const;
  void SpinEdit1Change();
  void AnalyzePartitionsClick(Sender sender);
  void Button1Click();
  void ButtonIOCLTClick();           // drive layout page
  void SpeedButton1Click();          // S.M.A.R.T. report, both buttons
  void ButtonLogFileClick();         // log file
  void ShowDiskMap();                // the Disk Map page of the selected drive; from then on it
                                     // follows every change of drive
  void DiskMapRowSelected(int row);  // that partition's fields below the table
  void ButtonHealthClick();          // drive health, beside the S.M.A.R.T. report

  // Window operations that the commands share.
  void ClearResultPanes();
  void ResetDriveLabels();
  int32_t DisplayMBR();
  void HighlightPartitionPanes(uint8_t selected);
  void HighlightPartitionButton(uint8_t selected);
  void HideOtherPartitions(bool hide);
  int32_t ShowDriveIdentity(int32_t drive_number);
  // Opens the context of the selected drive and shows its location and sector size.
  void OpenSelectedDisk();

  // State, read by the front ends and tests.
  const SectorBuffer& Sector(int index) const { return sectors_.at(static_cast<size_t>(index)); }
  int32_t PartitionOneSizeMiB() const { return partition_one_size_mib_; }
  int32_t DriveNumberLimit() const { return drive_number_limit_; }
  uint8_t SelectedPartition() const { return selected_partition_; }
  uint8_t DiskType() const { return disk_type_; }
  MainView& View() { return view_; }
  const std::optional<DiskMap>& CurrentDiskMap() const { return disk_map_; }
  // The selected drive's context; nullptr when the number names no drive.
  const DiskContext* Disk() const { return disk_ ? &*disk_ : nullptr; }
  uint32_t SectorSize() const { return disk_ ? disk_->logical_sector_size : 512; }
  // Which sector of partition 1..4's boot record the last analysis could not read, and why.
  std::optional<UnreadBootRecord> UnreadBootRecordOf(int partition) const;

 private:
  void RunGuarded(const std::function<void()>& command);
  void AnalyzePartitionsClickUnguarded(Sender sender);
  void SpinEdit1ChangeUnguarded();
  void DecideDiskType();
  void ReportSectorZeroReadError(int32_t error_code, uint32_t bytes_read);
  void ReadBootRecordsForDisplay(const PartitionEntries& entries);
  void ShowDiskMapUnguarded();

  MainView& view_;
  std::optional<DiskContext> disk_;
  std::array<SectorBuffer, 5> sectors_{};
  std::array<TSectorReadResult, 4> boot_record_status_{};
  int32_t partition_one_size_mib_ = 0;
  int32_t drive_number_limit_ = 26;
  uint8_t selected_partition_ = 1;
  uint8_t disk_type_ = kDiskTypeNone;
  std::optional<DiskMap> disk_map_;
  bool disk_map_shown_ = false;
};

}  // namespace bootlens
