// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/qt/control_factory.h"
#include "app/qt/main_controls.h"
#include "app/qt/window_fonts.h"

namespace bootlens {
namespace {

// Builds the S.M.A.R.T. page: a tab widget holding one sub-page for the report text and one for
// the drive's health. Each sub-page builder stacks its widgets from top to bottom and leaves their
// pointers in the shared MainControls, through which code elsewhere can fill and connect them.
// These functions themselves connect no signal and read no drive. BuildSmartReportPage joins the
// two and puts a notice above the tabs when the process does not run as root.
QWidget* BuildReportSubPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetSmartReport");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  c.speed_button1 = MakeSpeedButton("SpeedButton1", QStringLiteral("Get S.M.A.R.T. report"));
  c.speed_button1->setMinimumHeight(28);
  box->addWidget(c.speed_button1);
  box->addWidget(MakePane(c, PaneId::kSmart, "MemoSmart", {false, ScrollBars::kBoth}), 1);
  return page;
}

// The verdict in a coloured band, the identity and notes, then the attribute or log table.
QWidget* BuildHealthSubPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetHealth");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  c.button_health = MakeSpeedButton("ButtonHealth", QStringLiteral("Get drive health"));
  c.button_health->setMinimumHeight(28);
  box->addWidget(c.button_health);

  c.label_health_verdict = MakeLabel("LabelHealthVerdict", QString());
  // Without this a background colour set in the label's palette would not be painted, and the
  // verdict would show no band.
  c.label_health_verdict->setAutoFillBackground(true);
  c.label_health_verdict->setMargin(6);
  QFont bold = c.label_health_verdict->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  c.label_health_verdict->setFont(bold);
  box->addWidget(c.label_health_verdict);

  c.memo_health = new QPlainTextEdit;
  c.memo_health->setObjectName(QStringLiteral("MemoHealth"));
  c.memo_health->setReadOnly(true);
  // Long lines scroll sideways instead of wrapping, which keeps text aligned in columns readable.
  c.memo_health->setLineWrapMode(QPlainTextEdit::NoWrap);
  c.memo_health->setFont(PaneFont());
  // The button and the verdict have no stretch, so the spare height is shared 2 to 3 with the
  // table below: of 500 pixels about 200 go here.
  box->addWidget(c.memo_health, 2);

  c.grid_health = new QTableWidget;
  c.grid_health->setObjectName(QStringLiteral("GridHealth"));
  c.grid_health->setEditTriggers(QAbstractItemView::NoEditTriggers);
  c.grid_health->setSelectionBehavior(QAbstractItemView::SelectRows);
  c.grid_health->verticalHeader()->setVisible(false);
  c.grid_health->horizontalHeader()->setStretchLastSection(true);
  box->addWidget(c.grid_health, 3);
  return page;
}

}  // namespace

QWidget* BuildSmartReportPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetSmart");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // Created without a parent; adding it to the layout below makes the page its owner.
  c.page_control_smart = new QTabWidget;
  c.page_control_smart->setObjectName(QStringLiteral("PageControlSmart"));
  c.page_control_smart->addTab(BuildReportSubPage(c), QStringLiteral("S.M.A.R.T. report"));
  c.page_control_smart->addTab(BuildHealthSubPage(c), QStringLiteral("Drive health"));
  // The effective user id counts, so a start through sudo passes. It is looked at once, while the
  // page is built.
  if (geteuid() != 0) {
    // The window runs without root on a desktop; these reports are the part that needs it.
    QLabel* needs_root = MakeLabel(
        "LabelSmartNeedsRoot",
        QStringLiteral("S.M.A.R.T. and health data come from raw commands to the drive, which "
                       "only root may send (sudo bootlens-report --smart --health prints them)."));
    // Unwrapped, this long sentence would force its full width on the page as a minimum.
    needs_root->setWordWrap(true);
    needs_root->setContentsMargins(6, 3, 6, 3);
    box->addWidget(needs_root);
  }
  box->addWidget(c.page_control_smart, 1);
  return page;
}

}  // namespace bootlens
