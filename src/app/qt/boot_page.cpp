// SPDX-License-Identifier: Apache-2.0
#include "app/qt/boot_page.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>

#include "app/boot_screen.h"
#include "app/qt/qt_colours.h"
#include "app/qt/window_fonts.h"

namespace bootlens {
namespace {

// Puts one boot analysis on the page: a coloured verdict band on top, and below it a splitter with
// the chain's lines over the findings. A new drive number marks the page as stale; the analysis
// then runs at once if the page is visible, else from the next show event. Analyse() reads the
// drive and passes the result to Show(), which writes the texts and colours and can equally be
// given a screen built elsewhere.
QPlainTextEdit* MakeMemo(const char* name) {
  auto* memo = new QPlainTextEdit;
  memo->setObjectName(QString::fromLatin1(name));
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setFont(PaneFont());
  return memo;
}

// The newline goes between lines, not after the last; an empty list gives an empty text, which
// clears the pane.
QString Joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines)
    list.push_back(QString::fromStdString(line));
  return list.join(QLatin1Char('\n'));
}

}  // namespace

BootPage::BootPage() {
  setObjectName(QStringLiteral("TabSheetBoot"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);

  label_verdict_ = new QLabel;
  label_verdict_->setObjectName(QStringLiteral("LabelBootVerdict"));
  // Without this the label would not paint its own background, and the verdict colour set in
  // Show() would not be seen.
  label_verdict_->setAutoFillBackground(true);
  label_verdict_->setMargin(6);
  label_verdict_->setWordWrap(true);
  QFont bold = label_verdict_->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  label_verdict_->setFont(bold);
  box->addWidget(label_verdict_);

  memo_chain_ = MakeMemo("MemoBootChain");
  memo_findings_ = MakeMemo("MemoBootFindings");
  // Findings are sentences: wrapped to the pane, never scrolled sideways.
  memo_findings_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The findings under a heading of their own, as the chain's lines end where they begin.
  auto* findings = new QWidget;
  auto* findings_box = new QVBoxLayout(findings);
  findings_box->setContentsMargins(0, 0, 0, 0);
  findings_box->setSpacing(2);
  auto* heading = new QLabel(QStringLiteral("Findings"));
  heading->setObjectName(QStringLiteral("LabelBootFindings"));
  QFont heading_font = heading->font();
  heading_font.setBold(true);
  heading->setFont(heading_font);
  findings_box->addWidget(heading);
  findings_box->addWidget(memo_findings_, 1);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(memo_chain_);
  split->addWidget(findings);
  // Extra height is shared three to one: of 100 added pixels the chain gets about 75 and the
  // findings 25.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  box->addWidget(split, 1);
}

void BootPage::FollowDrive(int drive_number) {
  drive_number_ = drive_number;
  drive_shown_ = false;
  if (isVisible())
    Analyse();
}

void BootPage::showEvent(QShowEvent* event) {
  // The drive is read when the page is first shown, not when the window starts.
  if (!drive_shown_)
    Analyse();
  QWidget::showEvent(event);
}

void BootPage::Analyse() {
  // Set for the number just read, so leaving the tab and coming back does not read the drive
  // again; FollowDrive() clears it.
  drive_shown_ = true;
  Show(BuildBootScreen(BootOfDrive(drive_number_), drive_number_));
}

void BootPage::Show(const BootScreen& screen) {
  label_verdict_->setText(QString::fromStdString(screen.caption));
  const QColor band = ToQColor(screen.colour, palette());
  SetPaletteColour(label_verdict_, QPalette::Window, band);
  // The text colour is chosen from the band's final colour, after the palette has been applied.
  SetPaletteColour(label_verdict_, QPalette::WindowText, ReadableTextOn(band));
  memo_chain_->setPlainText(Joined(screen.lines));
  memo_findings_->setPlainText(Joined(screen.findings));
}

}  // namespace bootlens
