#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/qt/control_factory.h"
#include "app/qt/main_controls.h"

namespace bootlens {

QWidget* BuildSmartReportPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetSmart");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  c.speed_button1 = MakeSpeedButton("SpeedButton1", QStringLiteral("Get S.M.A.R.T. report"));
  c.speed_button1->setMinimumHeight(28);
  box->addWidget(c.speed_button1);
  if (geteuid() != 0) {
    // The window runs without root on a desktop; these reports are the part that needs it.
    QLabel* needs_root = MakeLabel(
        "LabelSmartNeedsRoot",
        QStringLiteral("S.M.A.R.T. and health data come from raw commands to the drive, which "
                       "only root may send (sudo bootlens-report --smart prints them)."));
    needs_root->setWordWrap(true);
    needs_root->setContentsMargins(6, 3, 6, 3);
    box->addWidget(needs_root);
  }
  box->addWidget(MakePane(c, PaneId::kSmart, "MemoSmart", {false, ScrollBars::kBoth}), 1);
  return page;
}

}  // namespace bootlens
