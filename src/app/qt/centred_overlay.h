// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>

class QWidget;

namespace bootlens {

// Keeps a fixed-size child drawn over the middle of its parent, above the parent's laid-out
// controls, whenever the parent is resized.
class CentredOverlay : public QObject {
 public:
  explicit CentredOverlay(QWidget* overlay);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();

  QWidget* overlay_;
};

}  // namespace bootlens
