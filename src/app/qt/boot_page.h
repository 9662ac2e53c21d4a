// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace bootlens {

struct BootScreen;

// The "Boot" tab: the verdict on top, coloured as the health verdict is, then each location
// with its code and where it leads, then the findings. The drive is analysed when the page is
// first shown and again when it is shown after a change of drive.
class BootPage : public QWidget {
  Q_OBJECT

 public:
  BootPage();

  // Analyses `drive_number` now if the page is visible, else when it is next shown.
  void FollowDrive(int drive_number);
  void Show(const BootScreen& screen);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Analyse();

  int drive_number_ = 0;
  bool drive_shown_ = false;
  QLabel* label_verdict_ = nullptr;
  QPlainTextEdit* memo_chain_ = nullptr;
  QPlainTextEdit* memo_findings_ = nullptr;
};

}  // namespace bootlens
