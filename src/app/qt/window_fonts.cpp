// SPDX-License-Identifier: Apache-2.0
#include "app/qt/window_fonts.h"

namespace bootlens {

QFont PaneFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  // Whole-pixel cells: fully hinted, the fixed-pitch face advances by whole pixels, so every
  // column of a dump or table sits on the same pixel grid and each glyph is drawn once, not
  // once for each sub-pixel offset it falls on.
  font.setHintingPreference(QFont::PreferFullHinting);
  // The panes hold Latin text in a fixed-pitch face: the character map and the advances give
  // the same glyphs as the shaper. Scripts that need shaping are shaped all the same.
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

QFont ControlFont(int pixel_size) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_size);
  return font;
}

}  // namespace bootlens
