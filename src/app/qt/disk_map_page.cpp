// SPDX-License-Identifier: Apache-2.0
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt/control_factory.h"
#include "app/qt/disk_bar_widget.h"
#include "app/qt/main_controls.h"
#include "app/qt/window_fonts.h"

namespace bootlens {

// Builds the Disk Map page from top to bottom: the summary, the drawn disk, then a splitter with
// the partition table over the fields and findings. The controls are created empty and stored in
// `c`; no data is filled in and no signal connected here, so that is left to the code that uses
// `c`. The returned page has no parent yet, and the caller has to place it.
QWidget* BuildDiskMapPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetDiskMap");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);
  // The summary, the fields and the findings are lines of words: wrapped to their pane, never
  // scrolled sideways.
  QPlainTextEdit* summary =
      MakePane(c, PaneId::kDiskMapSummary, "MemoDiskMapSummary", {true, ScrollBars::kVertical});
  // Has to follow MakePane(), which turns wrapping off.
  summary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->addWidget(summary);
  // A fixed height leaves all growth of the page to the splitter below.
  c.panes.at(PaneId::kDiskMapSummary)->setFixedHeight(110);
  c.disk_bar = new DiskBarWidget(page);
  box->addWidget(c.disk_bar);

  c.disk_map_table = new QTableWidget(page);
  c.disk_map_table->setObjectName(QStringLiteral("TableDiskMap"));
  c.disk_map_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at a time, as the disk bar also holds a single selected index.
  c.disk_map_table->setSelectionMode(QAbstractItemView::SingleSelection);
  c.disk_map_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  c.disk_map_table->verticalHeader()->setVisible(false);
  // One line a partition, as in the text report; a cell's whole text is in its tooltip.
  c.disk_map_table->setWordWrap(false);
  // The hidden header still sets the height of the rows.
  c.disk_map_table->verticalHeader()->setDefaultSectionSize(20);
  c.disk_map_table->horizontalHeader()->setStretchLastSection(true);
  c.disk_map_table->setFont(ControlFont(11));

  auto* lower = new QSplitter(Qt::Horizontal, page);
  QPlainTextEdit* fields =
      MakePane(c, PaneId::kDiskMapFields, "MemoDiskMapFields", {true, ScrollBars::kVertical});
  fields->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  lower->addWidget(fields);
  QPlainTextEdit* findings =
      MakePane(c, PaneId::kDiskMapFindings, "MemoDiskMapFindings", {true, ScrollBars::kVertical});
  findings->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  lower->addWidget(findings);

  auto* split = new QSplitter(Qt::Vertical, page);
  split->addWidget(c.disk_map_table);
  split->addWidget(lower);
  // Stretch factors apply to widgets already added. Of 100 extra pixels of width the fields get
  // about 60 and the findings 40.
  lower->setStretchFactor(0, 3);
  lower->setStretchFactor(1, 2);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  box->addWidget(split, 1);
  return page;
}

}  // namespace bootlens
