// SPDX-License-Identifier: Apache-2.0
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/qt/centred_overlay.h"
#include "app/qt/control_factory.h"
#include "app/qt/main_controls.h"
#include "app/qt/qt_colours.h"

namespace bootlens {
namespace {

// Highest value the spin edit accepts: the commands bound it by the drive-number limit, and
// a drive number is one byte wide.
constexpr int kSpinEditMaximum = 255;

// The value spans columns 1 and 2, so it starts under the spin box and also gets the width that
// column 2 gains.
void AddIdentityRow(QGridLayout* grid, int row, QLabel* caption, QLabel* value) {
  grid->addWidget(caption, row, 0);
  grid->addWidget(value, row, 1, 1, 2);
}

// Panel3: the drive number, which device or file it is, and what the system knows of it.
QFrame* BuildDrivePanel(MainControls& c, const QColor& background) {
  QFrame* panel = MakePanel("Panel3", background);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(3);
  // Column 2 alone stretches: captions and the spin box keep their natural width while the
  // location and the identity values take what the window adds.
  grid->setColumnStretch(2, 1);

  QLabel* select = MakeBoldLabel("Label2", QStringLiteral("Select Drive :"));
  select->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  c.spin_edit1 = new QSpinBox;
  c.spin_edit1->setObjectName(QStringLiteral("SpinEdit1"));
  // The range begins one below the first drive number, so stepping down from 0 yields -1 rather
  // than stopping; code that reads the spin box has to expect that value.
  c.spin_edit1->setRange(-1, kSpinEditMaximum);
  c.spin_edit1->setValue(0);
  c.spin_edit1->setMinimumWidth(60);
  grid->addWidget(select, 0, 0);
  grid->addWidget(c.spin_edit1, 0, 1);
  // Which device or file the number is, and the sector size the analysis reads it in.
  auto* location = new QHBoxLayout;
  location->setSpacing(10);
  // A long path is cut (its tooltip holds it whole); the short sector size text never is.
  location->addWidget(MakeLabel(c, LabelId::kDriveLocation, "LabelDriveLocation", QString()), 1);
  QLabel* sector_size = MakeLabel(c, LabelId::kSectorSize, "LabelSectorSize", QString());
  sector_size->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  location->addWidget(sector_size);
  grid->addLayout(location, 0, 2);

  // In these rows the caption is fixed text, while the value is made with the controls and a
  // LabelId, the key type of MainControls::labels. Until a value is set, the label shows its
  // placeholder text.
  AddIdentityRow(grid, 1, MakeLabel("LabelVendorId2", QStringLiteral("VendorId")),
                 MakeLabel(c, LabelId::kVendorId, "LabelVendorId", QStringLiteral("VendorId")));
  AddIdentityRow(grid, 2, MakeLabel("LabelProductId1", QStringLiteral("ProductID")),
                 MakeLabel(c, LabelId::kProductId, "LabelProductId", QStringLiteral("ProductID")));
  AddIdentityRow(
      grid, 3, MakeLabel("LabelSerialNumber1", QStringLiteral("SerialNumber")),
      MakeLabel(c, LabelId::kSerialNumber, "LabelSerialNumber", QStringLiteral("SerialNumber")));
  AddIdentityRow(grid, 4, MakeLabel("LabelDiskType2", QStringLiteral("Disk Type:")),
                 MakeLabel(c, LabelId::kDiskType, "LabelDiskType", QStringLiteral("Disk Type")));

  grid->addWidget(MakeLabel("LabelSmart", QStringLiteral("S.M.A.R.T.")), 5, 0);
  grid->addWidget(MakeLabel("LabelSmartAvailable", QStringLiteral("not available")), 5, 1);
  c.speed_button2 = MakeSpeedButton("SpeedButton2", QStringLiteral("Get S.M.A.R.T. report"));
  grid->addWidget(c.speed_button2, 5, 2);
  return panel;
}

// Panel1: the comment for the log file and the button that writes it.
QFrame* BuildLogPanel(MainControls& c, const QColor& background) {
  QFrame* panel = MakePanel("Panel1", background);
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(8, 6, 8, 6);
  box->setSpacing(3);
  box->addWidget(
      MakeLabel("Label6", QStringLiteral("HERE:  Please enter a comment for 1st line of Logfile")));
  QLabel* example = MakeLabel(
      "Label7", QStringLiteral("For example:  the Size in MB of the partition You've created !"));
  // A default-constructed QFont is the application's font, so only the size of the example line
  // differs from its surroundings.
  QFont small;
  small.setPixelSize(11);
  example->setFont(small);
  box->addWidget(example);

  auto* row = new QHBoxLayout;
  c.edit_comment = new QLineEdit;
  c.edit_comment->setObjectName(QStringLiteral("EditComment"));
  c.button_log_file = new QPushButton(QStringLiteral("Create Log-File"));
  c.button_log_file->setObjectName(QStringLiteral("ButtonLogFile"));
  // Works on a copy of the button's own palette, so roles other than the two set below keep their
  // colours. The highlight colour is read before Button is overwritten, and the text colour is
  // derived from it so that the caption stays legible on whatever highlight the palette gives.
  QPalette highlighted = c.button_log_file->palette();
  const QColor menu_highlight = SelectionHighlightColour(highlighted);
  highlighted.setColor(QPalette::Button, menu_highlight);
  highlighted.setColor(QPalette::ButtonText, ReadableTextOn(menu_highlight));
  c.button_log_file->setPalette(highlighted);
  row->addWidget(c.edit_comment, 1);
  row->addWidget(c.button_log_file);
  box->addLayout(row);
  return panel;
}

// One column per primary partition: its button above its pane. A hidden button or pane keeps
// its place, so that the other columns do not move.
QVBoxLayout* BuildPartitionColumn(MainControls& c, int partition) {
  // partition counts from 1 and must lie in 1 to 4, because it indexes these arrays and
  // partition_buttons less one: partition 3 takes element 2, "ButtonPart3" and "MemoPart3".
  static constexpr const char* kButtonNames[] = {"ButtonPart1", "ButtonPart2", "ButtonPart3",
                                                 "ButtonPart4"};
  static constexpr const char* kPaneNames[] = {"MemoPart1", "MemoPart2", "MemoPart3", "MemoPart4"};
  QToolButton* button =
      MakeSpeedButton(kButtonNames[partition - 1], QStringLiteral("Partition %1").arg(partition));
  QPlainTextEdit* pane = MakePane(c, PartitionPane(partition), kPaneNames[partition - 1]);
  for (QWidget* widget : {static_cast<QWidget*>(button), static_cast<QWidget*>(pane)}) {
    // sizePolicy() returns a copy, so the change takes effect only once it is set back on the
    // widget.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
  }
  c.partition_buttons[static_cast<size_t>(partition - 1)] = button;
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(button);
  // The pane takes the column's spare height; the button keeps its own.
  column->addWidget(pane, 1);
  return column;
}

// PanelMessages: the consistency findings, drawn over the middle of the page when shown.
QFrame* BuildMessagesPanel(MainControls& c, QWidget* page) {
  QFrame* panel = MakePanel("PanelMessages", SelectionHighlightColour(page->palette()));
  // The panel becomes a child of the page but joins no layout, so showing or hiding it moves
  // nothing beneath it. Its size is therefore fixed here, and its children are placed by hand.
  panel->setParent(page);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setFixedSize(620, 260);
  QPlainTextEdit* messages = MakePane(c, PaneId::kMessages, "MemoMessages");
  messages->setParent(panel);
  messages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  messages->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Leaves a margin of 10 on each side: 10 + 600 + 10 is the panel's width of 620, and 10 + 240 +
  // 10 its height of 260. A change to the panel's size needs these numbers changed too.
  messages->setGeometry(10, 10, 600, 240);
  c.button1 = new QPushButton(QStringLiteral("Close"), panel);
  c.button1->setObjectName(QStringLiteral("Button1"));
  // Comes to x 509 and y 210, so the button ends at 584 by 235, inside the pane's lower right
  // corner, which is at 610 by 250.
  c.button1->setGeometry(600 - 16 - 75, 240 - 30, 75, 25);
  // The button overlaps the pane, so it must be above it in the stacking order to be seen and
  // clicked.
  c.button1->raise();
  // An explicit hide lasts when the page itself is shown; without it the panel would appear along
  // with the page.
  panel->hide();
  new CentredOverlay(panel);
  c.panel_messages = panel;
  return panel;
}

}  // namespace

// Stacks two bands: above, the drive and log panels over the first result pane, with the second
// result pane beside them; below, the four partition columns. The controls are recorded in c as
// they are made. The page is returned without a parent, so the caller has to give it one.
QWidget* BuildMainPage(MainControls& c) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet1"));
  const QColor panel_colour = InactiveBorderColour(page->palette());

  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(BuildDrivePanel(c, panel_colour));
  left->addWidget(BuildLogPanel(c, panel_colour));
  left->addWidget(MakePane(c, PaneId::kResult1, "MemoResult1"), 1);

  auto* upper = new QHBoxLayout;
  upper->setSpacing(4);
  // Stretch factors are shares, not pixels: the left side and the second result pane divide the
  // width about 45 to 55, as far as their minimum sizes allow.
  upper->addLayout(left, 45);
  upper->addWidget(MakePane(c, PaneId::kResult2, "MemoResult2"), 55);

  auto* partitions = new QHBoxLayout;
  partitions->setSpacing(4);
  for (int n = 1; n <= 4; ++n)
    partitions->addLayout(BuildPartitionColumn(c, n), 1);

  // The layouts above were built without a parent. Adding them to this one, which is installed on
  // the page, makes their widgets children of the page, which then deletes them with itself.
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(4, 4, 4, 4);
  box->setSpacing(4);
  box->addLayout(upper, 64);
  box->addLayout(partitions, 36);

  // Comes after the layouts are added: a widget that joins a parent later is stacked above its
  // earlier siblings, so the panel covers the panes when it is shown. The returned pointer can be
  // dropped because c.panel_messages holds it and the page owns the panel.
  BuildMessagesPanel(c, page);
  return page;
}

}  // namespace bootlens
