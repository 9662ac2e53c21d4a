// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

namespace bootlens {

// The About page's banner that invites users to support the work: drawn here, at whatever
// size the page gives it (175 x 83 in the window). A click emits clicked().
class BannerImage : public QWidget {
  Q_OBJECT

 public:
  explicit BannerImage(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace bootlens
