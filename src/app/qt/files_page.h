// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/files_browser.h"
#include "app/files_volumes.h"
#include "diskmap/disk_map.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace bootlens {

class FilesTableModel;

// The "Files" tab: the files of one volume of the selected drive, read through the file-system
// library off the window's thread. A chooser offers the partitions with a file system and the
// last search's finds, or a start sector typed as --sector takes it; the tree lists a
// directory when it is opened, the table shows its entries (deleted ones grey, damaged ones
// red with their unreadable sectors in the tooltip), and "Copy to..." copies the chosen
// entries out with progress, Cancel and a summary.
class FilesPage : public QWidget {
  Q_OBJECT

 public:
  using DiskSource = std::function<const DiskContext*()>;
  using FindSource = std::function<std::vector<ScanFind>()>;
  using DirectoryChooser = std::function<QString(QWidget* parent)>;

  // `selected_disk` answers the window's drive (null when none); `search_finds` the finds of
  // the last search of that drive.
  FilesPage(DiskSource selected_disk, FindSource search_finds, QWidget* parent = nullptr);
  ~FilesPage() override;

  // The window changed drives: the volumes are read again when the page is next shown.
  void FollowDrive();
  // Opens the volume that starts at `start` and lists its root.
  void OpenVolume(uint64_t start);
  // Opens the volume a start text names ("p1", "2048", "0x800"); "" or why it names none.
  std::string OpenStartText(const std::string& text);
  // Replaces the dialog that asks where "Copy to..." copies (tests choose without one).
  void SetDirectoryChooser(DirectoryChooser chooser) { choose_directory_ = std::move(chooser); }
  // Runs the window's events until no listing or copy runs (screenshots, tests).
  void WaitUntilIdle();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ReadVolumes();
  void FillChooser();
  void OpenTypedStart();
  void Queue(const std::string& path);
  void StartNext();
  void Poll();
  void ShowListing(const DirectoryListing& listing);
  void AddChildren(QTreeWidgetItem* parent, const DirectoryListing& listing);
  void ShowDirectory(const std::string& path);
  void FillTable();
  void ApplyDeletedSwitch();
  void OpenRow(int row);
  void CopySelected();
  void ShowCopy(const FilesCopyReport& report);
  void ShowStatus(const std::string& text, bool error);
  void UpdateButtons();
  void FitColumns();

  DiskSource selected_disk_;
  FindSource search_finds_;
  DirectoryChooser choose_directory_;
  FilesBrowser browser_;
  std::optional<DiskContext> disk_;
  DiskMap map_;
  std::vector<FilesVolume> volumes_;
  bool volumes_read_ = false;
  bool copying_ = false;
  std::optional<uint64_t> start_;  // the open volume
  std::string shown_path_;         // the directory the table shows
  std::vector<std::string> pending_;
  std::map<std::string, DirectoryListing> listed_;
  std::map<std::string, QTreeWidgetItem*> tree_items_;

  QComboBox* chooser_ = nullptr;
  QLineEdit* start_edit_ = nullptr;
  QPushButton* open_ = nullptr;
  QCheckBox* show_deleted_ = nullptr;
  QLabel* status_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTableView* table_ = nullptr;
  FilesTableModel* model_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace bootlens
