// SPDX-License-Identifier: Apache-2.0
#include "app/qt/window_fonts.h"

namespace bootlens {

QFont PaneFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  return font;
}

QFont ControlFont(int pixel_size) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_size);
  return font;
}

}  // namespace bootlens
