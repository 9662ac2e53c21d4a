// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <map>

#include "app/view.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QToolButton;
class QWidget;

namespace bootlens {

class BannerImage;
class DiskBarWidget;
class SectorsPage;
class SearchPage;
class BootPage;

// The window's controls that commands or event bindings reach. The widgets are owned by the
// window (Qt parent ownership); each carries its control name as objectName ("MemoMBRhex",
// "ButtonPart1", ...).
struct MainControls {
  QTabWidget* page_control1 = nullptr;
  QTabWidget* page_control2 = nullptr;

  std::map<PaneId, QPlainTextEdit*> panes;
  std::map<LabelId, QLabel*> labels;

  QSpinBox* spin_edit1 = nullptr;
  QLineEdit* edit_comment = nullptr;
  std::array<QToolButton*, 4> partition_buttons{};  // ButtonPart1..ButtonPart4
  QWidget* panel_messages = nullptr;
  QPushButton* button1 = nullptr;  // "Close" on the messages panel
  QPushButton* button_log_file = nullptr;
  QPushButton* button_ioclt = nullptr;
  QToolButton* speed_button1 = nullptr;  // on the S.M.A.R.T. page
  QToolButton* speed_button2 = nullptr;  // on the main page
  // The S.M.A.R.T. page's sub-pages: the report, and the drive health view.
  QTabWidget* page_control_smart = nullptr;
  QToolButton* button_health = nullptr;
  QLabel* label_health_verdict = nullptr;
  QPlainTextEdit* memo_health = nullptr;
  QTableWidget* grid_health = nullptr;
  BannerImage* image1 = nullptr;
  QPushButton* button_exit = nullptr;
  QLabel* disk_hint = nullptr;             // above the pages: the rescue map, a failing disk, a GPT
  QTableWidget* disk_map_table = nullptr;  // on the Disk Map page
  DiskBarWidget* disk_bar = nullptr;       // above the table
  SectorsPage* sectors_page = nullptr;
  SearchPage* search_page = nullptr;
  BootPage* boot_page = nullptr;
};

// Builders of the window's pages, each filling in the controls it creates.
QWidget* BuildMainPage(MainControls& controls);
QWidget* BuildMasterBootRecordPage(MainControls& controls);
QWidget* BuildPartitionBootRecordPage(MainControls& controls);
QWidget* BuildSmartReportPage(MainControls& controls);
QWidget* BuildDiskMapPage(MainControls& controls);
QWidget* BuildAboutPage(MainControls& controls);

}  // namespace bootlens
