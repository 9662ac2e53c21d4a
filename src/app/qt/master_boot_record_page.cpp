// SPDX-License-Identifier: Apache-2.0
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/qt/control_factory.h"
#include "app/qt/main_controls.h"
#include "layout/blkid_drive_layout.h"

namespace bootlens {
namespace {

QWidget* BuildMbrDumpPage(MainControls& c) {
  QWidget* page = MakePage("TabSheet4");
  // Widgets added to this layout become children of the page, so they are deleted with it.
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(4, 4, 4, 4);
  box->addLayout(
      MakeDumpRow(MakePane(c, PaneId::kMBRhex, "MemoMBRhex"),
                  MakePane(c, PaneId::kMBRascii, "MemoMBRascii", {true, ScrollBars::kHorizontal})));
  return page;
}

// The grid puts two readings of the partition table side by side: the system's on the left and the
// one from raw sectors on the right. Row 0 says how each was obtained, row 1 holds the note about
// the left one, and row 2 has the panes.
QWidget* BuildPartitionTablePage(MainControls& c) {
  QWidget* page = MakePage("TabSheet5");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(4);
  // Kept in the controls because BindPageEvents connects it once the page is built.
  c.button_ioclt =
      new QPushButton(QStringLiteral("Get Partition Table via IOCTL_DISK_GET_DRIVE_LAYOUT"));
  c.button_ioclt->setObjectName(QStringLiteral("ButtonIOCLT"));
  grid->addWidget(c.button_ioclt, 0, 0);
  // What the system's view shows as 0 because libblkid does not report it.
  QLabel* unreported =
      MakeLabel("LabelUnreportedFields", QString::fromUtf8(kBlkidUnreportedFields));
  // Wrapping keeps a long note from forcing the left column wider.
  unreported->setWordWrap(true);
  grid->addWidget(unreported, 1, 0);
  grid->addWidget(MakePane(c, PaneId::kIOCTL2, "MemoIOCTL2", {false, ScrollBars::kVertical}), 2, 0);
  grid->addWidget(
      MakeLabel("Label4",
                QStringLiteral("EXPERIMENTAL:    Self retrieved by RAWREADING sectors :")),
      0, 1);
  grid->addWidget(MakePane(c, PaneId::kIOCTL1, "MemoIOCTL1", {false, ScrollBars::kVertical}), 2, 1);
  // Equal stretch shares spare width evenly between the two readings, and row 2 alone takes the
  // spare height.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  return page;
}

}  // namespace

QWidget* BuildMasterBootRecordPage(MainControls& c) {
  QWidget* page = MakePage("TabSheet3");
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(4, 4, 4, 4);
  box->addWidget(MakeBoldLabel("Label3", QStringLiteral("Master Boot Record")));
  // This pointer also signals that the page exists: while it is null, ActivateMbrPage stores the
  // wanted tab, and ControlsBuilt selects it later.
  c.page_control2 = new QTabWidget;
  c.page_control2->setObjectName(QStringLiteral("PageControl2"));
  // The tabs must be added in the order of MbrPageId, whose values are used directly as tab
  // indexes.
  c.page_control2->addTab(BuildMbrDumpPage(c), QStringLiteral("MBR"));
  c.page_control2->addTab(BuildPartitionTablePage(c), QStringLiteral("Partition Table Content"));
  box->addWidget(c.page_control2, 1);
  return page;
}

}  // namespace bootlens
