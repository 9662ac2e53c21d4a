// SPDX-License-Identifier: Apache-2.0
#include "app/qt/sectors_page.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/qt/control_factory.h"
#include "app/qt/qt_colours.h"
#include "app/qt/qt_text.h"
#include "app/qt/window_fonts.h"

namespace bootlens {
namespace {

// Shows one sector of a drive as hex text beside a table of its fields and a list of bookmarks.
// Buttons, keys, the address line and the bookmarks all turn into calls on browser_, while
// ShowSector, ShowBookmarks and ShowAddressError put what they are given into the controls.
// ShowSector keeps the screen in screen_, from which ShowHighlights colours the hex again whenever
// another field is picked. A drive is opened only while the page is visible: FollowDrive notes the
// number, and showEvent opens it later if the page was hidden.
QToolButton* MakeButton(const char* name, const QString& caption, const QString& accessible) {
  QToolButton* button = MakeSpeedButton(name, caption);
  button->setAccessibleName(accessible);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

// A highlight of `length` characters from `column` of `line` of the pane.
QTextEdit::ExtraSelection Highlight(QPlainTextEdit* pane, int line, int column, int length,
                                    const QColor& colour) {
  QTextEdit::ExtraSelection selection;
  // Turns line and column into a position in the whole document, so the pane must already hold the
  // text the line number refers to. ShowSector sets the text first and highlights after it.
  const int at = pane->document()->findBlockByNumber(line).position() + column;
  selection.cursor = QTextCursor(pane->document());
  selection.cursor.setPosition(at);
  // KeepAnchor leaves the anchor at the start and so selects the characters between; a plain move
  // would select nothing and no colour would show.
  selection.cursor.setPosition(at + length, QTextCursor::KeepAnchor);
  selection.format.setBackground(colour);
  selection.format.setForeground(ReadableTextOn(colour));
  return selection;
}

// One highlight a line the bytes cover, in the hex and in the characters.
void AddByteHighlights(QPlainTextEdit* pane, const ByteHighlight& highlight,
                       QList<QTextEdit::ExtraSelection>& selections) {
  // Splits the byte range wherever the text goes to a new line, because one selection across lines
  // would also colour the other columns in between. If a line holds 16 bytes, offset 14 with
  // length 4 becomes bytes 14 to 15 and 16 to 17, two selections for each. A length of 0 adds
  // none.
  const QColor colour = ToQColor(highlight.colour, pane->palette());
  uint32_t at = highlight.offset;
  const uint32_t end = highlight.offset + highlight.length;
  while (at < end) {
    const HexPosition first = HexPositionOf(at);
    uint32_t last = at;
    while (last + 1 < end && HexPositionOf(last + 1).line == first.line)
      ++last;
    const HexPosition final_byte = HexPositionOf(last);
    // A byte is two hex digits wide, so 2 is added to the column of the last one. For bytes at hex
    // columns 10 and 13 the length is 13 + 2 - 10 = 5, which includes the space between them.
    selections.append(Highlight(pane, first.line, first.hex_column,
                                final_byte.hex_column + 2 - first.hex_column, colour));
    selections.append(Highlight(pane, first.line, first.char_column,
                                final_byte.char_column + 1 - first.char_column, colour));
    at = last + 1;
  }
}

// Name, check and value fill the pane's width, the check and the value sharing what the name
// leaves and ending in '...' when longer; offset, length and raw bytes, which the coloured hex
// beside already shows, are in every cell's tooltip with its whole text. No measuring: that
// would cost more than the rest of a step.
void SetFieldColumnWidths(QTableWidget* table) {
  // The table must have its columns by now, since a resize mode is set on a section that exists.
  // In a viewport 628 wide the name takes 128 and the two stretched columns 250 each.
  QHeaderView* header = table->horizontalHeader();
  header->setMinimumSectionSize(40);
  header->setSectionResizeMode(0, QHeaderView::Interactive);
  table->setColumnWidth(0, 128);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::Stretch);
  // Hidden columns still get their cells from ShowSector; only the tooltip brings their text to
  // the user.
  for (int c = 3; c < table->columnCount(); ++c)
    table->setColumnHidden(c, true);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setTextElideMode(Qt::ElideRight);
}

// "Signature\nok: ...\nEFI PART\nat offset 0h, 8 bytes: 45 46 ...": a row's cells one a line.
QString RowToolTip(const FieldRow& row, const std::vector<std::string>& titles) {
  QString tip;
  for (size_t c = 0; c < row.cells.size(); ++c) {
    // Empty cells are left out together with their title, so no bare "title: " line appears. Cells
    // "A", "" and "x" under titles "N", "C" and "V" give "A" and then "V: x".
    if (row.cells[c].empty())
      continue;
    if (!tip.isEmpty())
      tip += QLatin1Char('\n');
    // The first cell stands alone as the heading of the tooltip, and a cell beyond the last title
    // is added without one.
    if (c > 0 && c < titles.size())
      tip += ToQString(titles[c]) + QStringLiteral(": ");
    tip += ToQString(row.cells[c]);
  }
  return tip;
}

}  // namespace

// The controls must exist before BindEvents, which connects their signals and installs the event
// filter on the panes.
SectorsPage::SectorsPage() {
  setObjectName(QStringLiteral("TabSheetSectors"));
  BuildControls();
  BindEvents();
}

void SectorsPage::BuildControls() {
  // The controls are made without a parent; the layouts and splitters below adopt them, and the
  // box layout set on the page makes it the owner of them all.
  edit_go_to_ = new QLineEdit;
  edit_go_to_->setObjectName(QStringLiteral("EditGoToSector"));
  edit_go_to_->setPlaceholderText(
      QStringLiteral("2048, 0x800, 800h, mbr, gpt, backup-gpt, p2, ebr3, p4+2"));
  edit_go_to_->setAccessibleName(QStringLiteral("Go to sector"));
  edit_go_to_->setToolTip(QStringLiteral("A sector in decimal or hex, or a name (Ctrl+G)"));
  button_go_ = MakeButton("ButtonGoToSector", QStringLiteral("Go"), QStringLiteral("Go to sector"));
  button_first_ =
      MakeButton("ButtonFirstSector", QStringLiteral("|<"), QStringLiteral("First sector"));
  button_previous_ =
      MakeButton("ButtonPreviousSector", QStringLiteral("<"), QStringLiteral("Previous sector"));
  button_next_ = MakeButton("ButtonNextSector", QStringLiteral(">"), QStringLiteral("Next sector"));
  button_last_ =
      MakeButton("ButtonLastSector", QStringLiteral(">|"), QStringLiteral("Last sector"));

  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addWidget(MakeLabel("LabelGoToSector", QStringLiteral("Sector :")));
  row->addWidget(edit_go_to_, 1);
  for (QToolButton* button :
       {button_go_, button_first_, button_previous_, button_next_, button_last_}) {
    button->setMinimumSize(36, 24);
    row->addWidget(button);
  }

  label_heading_ = MakeLabel("LabelSectorHeading", QString());
  label_heading_->setFont(ControlFont(12));
  label_heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label_error_ = MakeLabel("LabelSectorAddressError", QString());
  QPalette red = label_error_->palette();
  red.setColor(QPalette::WindowText, QColor(170, 0, 0));
  label_error_->setPalette(red);
  label_error_->hide();

  memo_hex_ = new QPlainTextEdit;
  memo_hex_->setObjectName(QStringLiteral("MemoSectorHex"));
  memo_hex_->setAccessibleName(QStringLiteral("Sector bytes in hex and characters"));
  memo_hex_->setFont(PaneFont());
  memo_hex_->setReadOnly(true);
  memo_hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Measured after the pane's font is set, as the width of 74 digits depends on it.
  memo_hex_->setMinimumWidth(
      memo_hex_->fontMetrics().horizontalAdvance(QString(74, QLatin1Char('0'))));

  table_fields_ = new QTableWidget(0, static_cast<int>(FieldColumnTitles().size()));
  table_fields_->setObjectName(QStringLiteral("TableSectorFields"));
  table_fields_->setAccessibleName(QStringLiteral("Fields of the structure in the sector"));
  QStringList titles;
  for (const std::string& title : FieldColumnTitles())
    titles << ToQString(title);
  table_fields_->setHorizontalHeaderLabels(titles);
  table_fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_fields_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_fields_->verticalHeader()->setVisible(false);
  table_fields_->verticalHeader()->setDefaultSectionSize(18);
  table_fields_->setWordWrap(false);
  table_fields_->setFont(ControlFont(11));
  SetFieldColumnWidths(table_fields_);

  list_bookmarks_ = new QListWidget;
  list_bookmarks_->setObjectName(QStringLiteral("ListSectorBookmarks"));
  list_bookmarks_->setAccessibleName(QStringLiteral("Structures the disk map found"));
  list_bookmarks_->setFont(ControlFont(11));

  auto* right = new QSplitter(Qt::Vertical);
  right->addWidget(table_fields_);
  right->addWidget(list_bookmarks_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 1);
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(memo_hex_);
  split->addWidget(right);
  // Extra width goes to the fields and bookmarks; the hex lines have a fixed length and would gain
  // only empty space.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);
  box->addLayout(row);
  box->addWidget(label_heading_);
  box->addWidget(label_error_);
  box->addWidget(split, 1);
}

void SectorsPage::BindEvents() {
  // Shared by Return in the address line and the Go button, so both read the text as it stands at
  // that moment.
  auto go = [this] { browser_.GoTo(edit_go_to_->text().toStdString()); };
  connect(edit_go_to_, &QLineEdit::returnPressed, this, go);
  connect(button_go_, &QToolButton::clicked, this, go);
  connect(button_first_, &QToolButton::clicked, this, [this] { browser_.First(); });
  connect(button_previous_, &QToolButton::clicked, this, [this] { browser_.Previous(); });
  connect(button_next_, &QToolButton::clicked, this, [this] { browser_.Next(); });
  connect(button_last_, &QToolButton::clicked, this, [this] { browser_.Last(); });
  // The row in the list is used as the bookmark's index, so the list must keep the order in which
  // ShowBookmarks received the items. Activation serves the keyboard, and the click handler below
  // makes a single click enough.
  connect(list_bookmarks_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    browser_.GoToBookmark(static_cast<size_t>(list_bookmarks_->row(item)));
  });
  connect(list_bookmarks_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    browser_.GoToBookmark(static_cast<size_t>(list_bookmarks_->row(item)));
  });
  // A field picked in the table stands out in the hex.
  connect(table_fields_, &QTableWidget::currentCellChanged, this, [this](int row) {
    // When the sector could not be shown the pane holds the error text, where the byte positions
    // of the highlights mean nothing.
    if (screen_.error.empty())
      ShowHighlights(row);
  });
  // Wherever the focus is, the tab bar included; a hidden page's shortcut does not fire.
  auto* go_to = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  go_to->setContext(Qt::WindowShortcut);
  connect(go_to, &QShortcut::activated, this, [this] {
    edit_go_to_->setFocus(Qt::ShortcutFocusReason);
    edit_go_to_->selectAll();
  });
  // The panes would scroll by a screen on PgUp and PgDn; on this page the keys turn sectors.
  for (QWidget* pane : {static_cast<QWidget*>(memo_hex_), static_cast<QWidget*>(table_fields_),
                        static_cast<QWidget*>(list_bookmarks_)})
    pane->installEventFilter(this);
}

// Answers whether the key was one of the two, not whether the sector changed. At the end of the
// drive the key is therefore still used up, and a pane does not begin to scroll instead.
bool SectorsPage::PageKey(int key) {
  if (key == Qt::Key_PageUp) {
    browser_.Previous();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    browser_.Next();
    return true;
  }
  return false;
}

// Gets the keys that the focused control passes on to its parent; the panes, which would use them
// up, are covered by eventFilter. Keys with a modifier keep their usual meaning in both.
void SectorsPage::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier && PageKey(event->key()))
    return;
  QWidget::keyPressEvent(event);
}

bool SectorsPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // The cast relies on the event type tested just above. Returning true keeps the key from the
    // pane.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && PageKey(key->key()))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Clearing the flag makes the next showEvent open the new drive. If the selection changes from 0
// to 1 to 2 while the page is hidden, only drive 2 is opened. A visible page gets no showEvent, so
// it opens the drive here.
void SectorsPage::FollowDrive(int drive_number) {
  drive_number_ = drive_number;
  drive_shown_ = false;
  if (isVisible()) {
    drive_shown_ = true;
    browser_.OpenDrive(drive_number_);
  }
}

void SectorsPage::showEvent(QShowEvent* event) {
  // The drive is read when the page is first shown, not when the window starts.
  if (!drive_shown_) {
    // Set so that showing the page again, for instance after a visit to another tab, keeps the
    // sector the user was at.
    drive_shown_ = true;
    browser_.OpenDrive(drive_number_);
  }
  QWidget::showEvent(event);
}

void SectorsPage::ShowSector(const SectorScreen& screen) {
  label_heading_->setText(ToQString(screen.heading));
  // Whatever was typed is replaced by the sector's decimal number, so 0x800 reads 2048 afterwards.
  // Setting the text does not emit returnPressed and so starts no second jump.
  edit_go_to_->setText(QString::number(screen.lba));
  // Stored before the table is changed: new rows can move the current cell, and the handler for
  // that reads screen_ and must find the new sector there.
  screen_ = screen;
  if (!screen.error.empty()) {
    // The error in place of the bytes: nothing of the sector shown before stays.
    memo_hex_->setPlainText(ToQString(screen.error));
    QTextEdit::ExtraSelection whole;
    whole.cursor = QTextCursor(memo_hex_->document());
    whole.cursor.select(QTextCursor::Document);
    whole.format.setForeground(QColor(170, 0, 0));
    memo_hex_->setExtraSelections({whole});
  } else {
    QString text;
    for (const std::string& line : screen.hex_lines) {
      // The line break goes between lines and not after the last, so block n of the document is
      // hex line n, as Highlight expects.
      if (!text.isEmpty())
        text += QLatin1Char('\n');
      // Latin-1 gives exactly one character for each byte, which keeps the columns of
      // HexPositionOf right. Read as UTF-8, the bytes C3 A9 would become one character and shift
      // everything after them.
      text += QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }
    memo_hex_->setPlainText(text);
    // No field is picked yet in a new sector; -1 stands for that.
    ShowHighlights(-1);
  }

  static const std::vector<std::string> titles = FieldColumnTitles();
  // Rows left over from the sector before are cut off here, and in those that remain setItem
  // replaces the old item and deletes it.
  table_fields_->setRowCount(static_cast<int>(screen.rows.size()));
  for (int r = 0; r < static_cast<int>(screen.rows.size()); ++r) {
    const FieldRow& row = screen.rows[static_cast<size_t>(r)];
    const QColor colour = ToQColor(row.colour, table_fields_->palette());
    const QString tip = RowToolTip(row, titles);
    for (int c = 0; c < static_cast<int>(row.cells.size()); ++c) {
      auto* item = new QTableWidgetItem(ToQString(row.cells[static_cast<size_t>(c)]));
      item->setToolTip(tip);
      // The field's name in its colour in the hex; its check in red where it failed.
      if (c == 0 || row.check == FieldCheck::kFailed)
        item->setBackground(colour);
      table_fields_->setItem(r, c, item);
    }
  }
}

// The pane replaces its whole list of selections, so all highlights are built again for each pick,
// not just the one that changed.
void SectorsPage::ShowHighlights(int picked_row) {
  QList<QTextEdit::ExtraSelection> selections;
  for (const ByteHighlight& highlight : HighlightsPicking(screen_, picked_row))
    AddByteHighlights(memo_hex_, highlight, selections);
  memo_hex_->setExtraSelections(selections);
}

void SectorsPage::ShowBookmarks(const std::vector<std::string>& items) {
  list_bookmarks_->clear();
  for (const std::string& item : items)
    list_bookmarks_->addItem(ToQString(item));
}

// An empty text hides the label, and the layout then gives its height back to the panes.
void SectorsPage::ShowAddressError(const std::string& text) {
  label_error_->setText(ToQString(text));
  label_error_->setVisible(!text.empty());
}

}  // namespace bootlens
