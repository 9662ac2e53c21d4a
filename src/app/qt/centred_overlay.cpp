// SPDX-License-Identifier: Apache-2.0
#include "app/qt/centred_overlay.h"

#include <QEvent>
#include <QWidget>

namespace bootlens {

// Centres a widget by watching its parent's resize events; the filter is the widget's child and is
// deleted with it, and the widget must already have a parent, since the constructor uses it at
// once.
CentredOverlay::CentredOverlay(QWidget* overlay) : QObject(overlay), overlay_(overlay) {
  overlay_->parentWidget()->installEventFilter(this);
  Place();
}

bool CentredOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == overlay_->parentWidget() && event->type() == QEvent::Resize)
    Place();
  // Passed on, so the parent still handles its own resize.
  return QObject::eventFilter(watched, event);
}

void CentredOverlay::Place() {
  const QWidget* parent = overlay_->parentWidget();
  overlay_->move((parent->width() - overlay_->width()) / 2,
                 (parent->height() - overlay_->height()) / 2);
  overlay_->raise();
}

}  // namespace bootlens
