// SPDX-License-Identifier: Apache-2.0
#include "app/qt/qt_colours.h"

namespace bootlens {

QColor ToQColor(const Colour& colour, const QPalette& palette) {
  switch (colour.role) {
    case Colour::Role::kTooltipBackground:
      return palette.color(QPalette::ToolTipBase);
    case Colour::Role::kButtonFace:
      return palette.color(QPalette::Button);
    case Colour::Role::kRgb:
      break;
  }
  return QColor(colour.r, colour.g, colour.b);
}

QColor ReadableTextOn(const QColor& background) {
  // Perceived brightness after ITU-R BT.601.
  const int brightness =
      (background.red() * 299 + background.green() * 587 + background.blue() * 114) / 1000;
  // The weights add up to 1000, so brightness stays within 0 to 255 and 128 is the middle. Pure
  // blue gives 255 * 114 / 1000 = 29 and gets white text; yellow gives 225 and gets black.
  return brightness < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor InactiveBorderColour(const QPalette& palette) {
  // darker(106) divides the colour's HSV value by 1.06, so a grey of 240 becomes about 226.
  return palette.color(QPalette::Inactive, QPalette::Window).darker(106);
}

QColor SelectionHighlightColour(const QPalette& palette) {
  return palette.color(QPalette::Highlight);
}

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

}  // namespace bootlens
