// SPDX-License-Identifier: Apache-2.0
#include "app/qt/control_factory.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/qt/window_fonts.h"

namespace bootlens {
namespace {

// Creates the window's controls with their object names, fonts and policies, and leaves placing
// them to the caller. The functions that take MainControls also register the new control under its
// id, so that other code can reach it; the rest just return it. Nothing gets a parent here, so the
// caller must put each result into a widget or an installed layout, which then owns it.
Qt::ScrollBarPolicy Horizontal(ScrollBars bars) {
  return bars == ScrollBars::kHorizontal || bars == ScrollBars::kBoth ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAsNeeded;
}

// kBoth matches here and in Horizontal(). With kHorizontal this bar is not forced, but still
// appears when the text is too tall.
Qt::ScrollBarPolicy Vertical(ScrollBars bars) {
  return bars == ScrollBars::kVertical || bars == ScrollBars::kBoth ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAsNeeded;
}

}  // namespace

QPlainTextEdit* MakePane(MainControls& controls, PaneId id, const char* name, PaneStyle style) {
  auto* pane = new QPlainTextEdit;
  pane->setObjectName(QString::fromLatin1(name));
  pane->setFont(PaneFont());
  pane->setReadOnly(style.read_only);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane->setHorizontalScrollBarPolicy(Horizontal(style.scroll_bars));
  pane->setVerticalScrollBarPolicy(Vertical(style.scroll_bars));
  // Eight spaces a tab, measured after the pane font is set: with a space 7 pixels wide the stops
  // lie 56 pixels apart.
  pane->setTabStopDistance(8 * pane->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  controls.panes[id] = pane;
  return pane;
}

QLabel* MakeLabel(const char* name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* MakeLabel(MainControls& controls, LabelId id, const char* name, const QString& text) {
  QLabel* label = MakeLabel(name, text);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long device path or model name is cut at the panel's edge instead of widening the
  // fixed window's columns; the label's tooltip holds the whole text.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  controls.labels[id] = label;
  return label;
}

QLabel* MakeBoldLabel(const char* name, const QString& text) {
  QLabel* label = MakeLabel(name, text);
  // Only the weight is set here; family and size still come from the page.
  QFont bold;
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

QToolButton* MakeSpeedButton(const char* name, const QString& caption) {
  auto* button = new QToolButton;
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setAutoRaise(false);
  button->setAutoFillBackground(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

QFrame* MakePanel(const char* name, const QColor& background) {
  auto* panel = new QFrame;
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAutoFillBackground(true);
  // A copy is changed and set back, so the other colours stay. Children inherit the new Window
  // colour, but show it where they fill their own background.
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, background);
  panel->setPalette(palette);
  return panel;
}

QWidget* MakePage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

QHBoxLayout* MakeDumpRow(QPlainTextEdit* hex, QPlainTextEdit* ascii) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  // Width is shared three to one: in a row of 404 pixels, less the gap of 4, the hex pane gets 300
  // and the characters 100, unless a size limit intervenes.
  row->addWidget(hex, 3);
  row->addWidget(ascii, 1);
  return row;
}

}  // namespace bootlens
