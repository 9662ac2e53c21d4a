// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QString>

#include "app/qt/main_controls.h"

class QFrame;
class QHBoxLayout;

namespace bootlens {

// How a pane shows its scroll bars; lines never wrap, so that dumps and tables keep their
// columns.
enum class ScrollBars { kWhenNeeded, kHorizontal, kVertical, kBoth };

struct PaneStyle {
  bool read_only = true;
  ScrollBars scroll_bars = ScrollBars::kWhenNeeded;
};

// A text pane in "Courier New", registered in `controls` under its id.
QPlainTextEdit* MakePane(MainControls& controls, PaneId id, const char* name, PaneStyle style = {});

// A label showing its text as plain text (never as markup: drive texts may hold '<').
QLabel* MakeLabel(const char* name, const QString& text);

// The same, registered in `controls` as the label commands write to.
QLabel* MakeLabel(MainControls& controls, LabelId id, const char* name, const QString& text);

QLabel* MakeBoldLabel(const char* name, const QString& text);

// A speed button: opaque, in the default button colour, as wide as its place allows.
QToolButton* MakeSpeedButton(const char* name, const QString& caption);

// A panel with a solid background colour.
QFrame* MakePanel(const char* name, const QColor& background);

// An empty page of a page control.
QWidget* MakePage(const char* name);

// A wide hex pane on the left and a narrow character pane on the right.
QHBoxLayout* MakeDumpRow(QPlainTextEdit* hex, QPlainTextEdit* ascii);

}  // namespace bootlens
