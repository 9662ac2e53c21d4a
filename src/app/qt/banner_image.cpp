// SPDX-License-Identifier: Apache-2.0
#include "app/qt/banner_image.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/qt/window_fonts.h"

namespace bootlens {
namespace {

// A heart in the square `box`: two round lobes above a point.
QPainterPath Heart(const QRectF& box) {
  const qreal w = box.width();
  const qreal h = box.height();
  QPainterPath path;
  // The lower point. In the box (12, 22, 40, 40) that paintEvent passes, it lies at x = 12 + 20 =
  // 32, y = 22 + 38 = 60.
  path.moveTo(box.left() + w / 2, box.top() + h * 0.95);
  // The left lobe, ending in the notch at (32, 32) for that box. Its control points (10, 44) and
  // (14, 20) lie partly outside the box, but they only pull the curve towards them.
  path.cubicTo(box.left() - w * 0.05, box.top() + h * 0.55, box.left() + w * 0.05,
               box.top() - h * 0.05, box.left() + w / 2, box.top() + h * 0.25);
  // The right lobe mirrors the left one and ends at the starting point, which closes the outline.
  path.cubicTo(box.right() - w * 0.05, box.top() - h * 0.05, box.right() + w * 0.05,
               box.top() + h * 0.55, box.left() + w / 2, box.top() + h * 0.95);
  return path;
}

QFont BannerFont(int pixel_size, bool bold) {
  QFont font = ControlFont(pixel_size);
  font.setBold(bold);
  return font;
}

}  // namespace

BannerImage::BannerImage(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  // The corners outside the rounded card are not painted, so Qt must still draw the background
  // beneath.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BannerImage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Designed at 175 x 83 and stretched to the widget's size.
  painter.scale(width() / 175.0, height() / 83.0);

  // The inset leaves room for the border: a pen 2 wide reaches 1 beyond the path, so the right
  // edge ends at 1.5 + 172 + 1 = 174.5 of 175.
  const QRectF card(1.5, 1.5, 172, 80);
  QLinearGradient fill(card.topLeft(), card.bottomLeft());
  fill.setColorAt(0, QColor(255, 214, 102));
  fill.setColorAt(1, QColor(240, 150, 40));
  painter.setPen(QPen(QColor(176, 96, 16), 2));
  painter.setBrush(fill);
  painter.drawRoundedRect(card, 10, 10);

  painter.setPen(QPen(QColor(128, 16, 16), 1.5));
  painter.setBrush(QColor(214, 40, 40));
  painter.drawPath(Heart(QRectF(12, 22, 40, 40)));

  // Text is drawn with the pen, so this colour holds for all three lines below.
  painter.setPen(QColor(64, 32, 0));
  painter.setFont(BannerFont(20, true));
  painter.drawText(QRectF(58, 8, 112, 26), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Support"));
  painter.setFont(BannerFont(16, true));
  painter.drawText(QRectF(58, 32, 112, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Bootlens"));
  painter.setFont(BannerFont(11, false));
  painter.drawText(QRectF(58, 56, 112, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("click to donate"));
}

void BannerImage::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed, even if the pointer has left it; the
  // position test lets the user cancel by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace bootlens
