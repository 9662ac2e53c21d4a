// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFont>

namespace bootlens {

// Fonts are asked for by their names; where those fonts are not installed, fontconfig's
// metric-compatible aliases (Liberation Mono, Liberation Sans) stand in, and the style hint
// keeps the fallback fixed-pitch or sans-serif when even those are missing.

// "Courier New" at 12 pixels: every text pane.
QFont PaneFont();

// "Arial" at the given pixel size: the controls (12 pixels) and the About page (13 pixels).
QFont ControlFont(int pixel_size = 12);

}  // namespace bootlens
