// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>
#include <functional>

#include "app/disk_search.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace bootlens {

// The "Search" page: a search of the selected drive for lost partitions, run off the window's
// thread, with its progress, Cancel, the finds (those outside every table highlighted), the
// structures dropped and the proposed sfdisk script in panes of their own, and a button that
// copies the script. Closing the window cancels the search.
class SearchPage : public QWidget {
 public:
  // `selected_disk` answers the drive the window shows, or null when it has none.
  explicit SearchPage(std::function<const DiskContext*()> selected_disk, QWidget* parent = nullptr);
  ~SearchPage() override;

  // Starts the search and waits for its end, the window's events running meanwhile (the
  // screenshot shows the finished page).
  void SearchToEnd();

  // "Show files" of the chosen find calls `show` with its start.
  void OnShowFiles(std::function<void(uint64_t start)> show) { show_files_ = std::move(show); }
  // The finds of the last search and the drive it searched.
  const std::vector<ScanFind>& Finds() const { return finds_; }
  const std::string& FindsLocation() const { return finds_location_; }

 private:
  void StartSearch();
  void Poll();
  void ShowResult(const ScanResult& result);
  void FitColumns();
  void ShowFilesOfChosenFind();
  void resizeEvent(QResizeEvent* event) override;

  std::function<const DiskContext*()> selected_disk_;
  DiskSearch search_;
  uint32_t sector_size_ = 512;
  std::string sfdisk_script_;
  std::vector<ScanFind> finds_;
  std::string finds_location_;
  std::function<void(uint64_t start)> show_files_;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* copy_script_ = nullptr;
  QPushButton* show_files_button_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* rate_ = nullptr;
  QLabel* summary_ = nullptr;
  QTableWidget* table_ = nullptr;
  QTableWidget* dropped_ = nullptr;
  QPlainTextEdit* proposal_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace bootlens
