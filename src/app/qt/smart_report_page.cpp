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
  box->addWidget(MakePane(c, PaneId::kSmart, "MemoSmart", {false, ScrollBars::kBoth}), 1);
  return page;
}

}  // namespace bootlens
