// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "app/colour.h"

namespace bootlens {

// The colour as this window shows it: fixed values as they are, the system's colours from the
// palette's roles.
QColor ToQColor(const Colour& colour, const QPalette& palette);

// Black or white, whichever reads better on `background`.
QColor ReadableTextOn(const QColor& background);

// The system colours that the window's panels use; Qt has no role for the inactive border,
// so a shade just darker than the window background stands for it.
QColor InactiveBorderColour(const QPalette& palette);
QColor SelectionHighlightColour(const QPalette& palette);

// Sets one colour role of a widget's own palette, leaving the others as they are.
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

}  // namespace bootlens
