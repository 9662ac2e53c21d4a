// SPDX-License-Identifier: Apache-2.0
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/qt/control_factory.h"
#include "app/qt/main_controls.h"

namespace bootlens {

QWidget* BuildPartitionBootRecordPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetPBR");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(4, 4, 4, 4);
  QLabel* title = MakeBoldLabel("Label1", QStringLiteral("Boot Record"));
  // Registering the title lets SetLabelText reach it. A text set before this page was built is
  // held by the view and replaces this caption in ControlsBuilt.
  c.labels[LabelId::kBootRecordTitle] = title;
  box->addWidget(title);
  // The stretch of 1 gives the two panes all the height below the title.
  box->addLayout(
      MakeDumpRow(MakePane(c, PaneId::kPBRhex, "MemoPBRhex"),
                  MakePane(c, PaneId::kPBRascii, "MemoPBRascii", {true, ScrollBars::kHorizontal})),
      1);
  return page;
}

}  // namespace bootlens
