// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include "app/sector_browser.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace bootlens {

// The "Sectors" tab: a go-to box and first/previous/next/last buttons, the sector in hex and
// characters with the recognised structure's fields coloured, the field table with each
// check, and the bookmarks of every structure the disk map found. Ctrl+G goes to the go-to
// box, PgUp and PgDn page through the sectors. Its commands are SectorBrowser's.
class SectorsPage : public QWidget, public SectorBrowserView {
  Q_OBJECT

 public:
  SectorsPage();

  SectorBrowser& Browser() { return browser_; }

  // Opens `drive_number` now, or when the page is first shown if it is not yet.
  void FollowDrive(int drive_number);

  void ShowSector(const SectorScreen& screen) override;
  void ShowBookmarks(const std::vector<std::string>& items) override;
  void ShowAddressError(const std::string& text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BindEvents();
  // Colours the fields in the hex, the one of table row `picked_row` standing out.
  void ShowHighlights(int picked_row);
  // PgUp and PgDn page through the sectors; true when `key` was one of them.
  bool PageKey(int key);

  SectorBrowser browser_{*this};
  SectorScreen screen_;
  int drive_number_ = 0;
  bool drive_shown_ = false;
  QLineEdit* edit_go_to_ = nullptr;
  QToolButton* button_go_ = nullptr;
  QToolButton* button_first_ = nullptr;
  QToolButton* button_previous_ = nullptr;
  QToolButton* button_next_ = nullptr;
  QToolButton* button_last_ = nullptr;
  QLabel* label_heading_ = nullptr;
  QLabel* label_error_ = nullptr;
  QPlainTextEdit* memo_hex_ = nullptr;
  QTableWidget* table_fields_ = nullptr;
  QListWidget* list_bookmarks_ = nullptr;
};

}  // namespace bootlens
