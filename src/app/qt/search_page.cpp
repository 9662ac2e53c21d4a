// SPDX-License-Identifier: Apache-2.0
#include "app/qt/search_page.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/qt/qt_text.h"
#include "app/qt/window_fonts.h"
#include "scan/scan_lines.h"

namespace bootlens {
namespace {

// Runs a disk search from a page of the window and shows its progress and result. StartSearch
// empties the panes and starts a timer; its ticks call Poll, which copies the progress into the
// bar and, once the search no longer runs, stops the timer and hands the result to ShowResult.
// ShowResult fills both tables, the proposal and the script kept for the clipboard. The search
// gets no callback, so the widgets are touched only by code the page runs itself. A row of the
// finds table and the entry of finds_ at the same index belong together, and ShowFilesOfChosenFind
// depends on that.
constexpr int kPollMilliseconds = 100;
// Finds no table lists: the rows a user came to the page for.
const QColor kOutsideTables(255, 236, 179);

// Columns narrower than this are never cut to fit: numbers and short codes.
constexpr int kNarrowestCut = 60;

// The column count must be set before the header items, since an item for a column that does not
// exist is not placed. The table belongs to `parent` until Titled puts it into a holder.
QTableWidget* MakeTable(const char* name, const std::vector<std::string>& titles, QWidget* parent) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(20);
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideRight);
  table->setFont(ControlFont(11));
  table->setColumnCount(static_cast<int>(titles.size()));
  for (size_t i = 0; i < titles.size(); ++i)
    table->setHorizontalHeaderItem(static_cast<int>(i), new QTableWidgetItem(ToQString(titles[i])));
  return table;
}

// Sizes the columns to their content, then, when they are wider together than the table,
// cuts the widest of `elided` down to one common width so that all fit: their text ends in
// "..." and the tooltip holds it whole.
void FitColumnsOf(QTableWidget* table, const std::vector<int>& elided) {
  // Starting from the content widths each time lets a column cut in a narrow window grow back when
  // the window widens.
  table->resizeColumnsToContents();
  const int available = table->viewport()->width();
  int fixed = 0;
  std::vector<int> widths;
  for (int column = 0; column < table->columnCount(); ++column) {
    if (std::find(elided.begin(), elided.end(), column) == elided.end())
      fixed += table->columnWidth(column);
    else
      widths.push_back(table->columnWidth(column));
  }
  // Width of the whole table if no elided column were wider than `cap`. The floor keeps the sum in
  // line with kNarrowestCut, and a column already narrower than the cap counts with its own width.
  const auto total_with_cap = [&](int cap) {
    int total = fixed;
    for (int w : widths)
      total += std::min(w, std::max(cap, kNarrowestCut));
    return total;
  };
  int widest = 0;
  for (int w : widths)
    widest = std::max(widest, w);
  int cap = widest;
  if (total_with_cap(widest) > available) {
    int low = kNarrowestCut;
    int high = widest;
    // Binary search for the largest cap that fits. With 300 pixels fixed, elided widths 100 and
    // 400 and 700 available, the full sum is 800; the search ends at 300, as 300 + 100 + 300 is
    // exactly 700.
    while (low < high) {
      // Rounded up, because `low = middle` would otherwise never move when the two are neighbours:
      // for 299 and 300 the plain half is 299 again and the loop would not end.
      const int middle = (low + high + 1) / 2;
      if (total_with_cap(middle) <= available)
        low = middle;
      else
        high = middle - 1;
    }
    // When even the narrowest cut does not fit, `low` is still kNarrowestCut here; the table is
    // then wider than its viewport and scrolls.
    cap = low;
  }
  int total = 0;
  for (int column = 0; column < table->columnCount(); ++column) {
    if (std::find(elided.begin(), elided.end(), column) != elided.end())
      table->setColumnWidth(column, std::min(table->columnWidth(column), cap));
    total += table->columnWidth(column);
  }
  // The room left goes to the last column, as a table filling its pane has it.
  const int last = table->columnCount() - 1;
  // Nothing is added when the columns already fill or exceed the viewport, so the cut made above
  // is not undone.
  if (last >= 0 && total < available)
    table->setColumnWidth(last, table->columnWidth(last) + available - total);
}

// The layout takes `pane` over as a child of the holder, and the holder itself has no parent until
// the caller adds it to the splitter. The stretch of 1 gives the pane all the height the heading
// leaves.
QWidget* Titled(const QString& title, const char* name, QWidget* pane) {
  auto* holder = new QWidget;
  auto* box = new QVBoxLayout(holder);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(1);
  auto* heading = new QLabel(title);
  heading->setObjectName(QString::fromLatin1(name));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  box->addWidget(heading);
  box->addWidget(pane, 1);
  return holder;
}

}  // namespace

// Only builds and connects the controls; the drive is asked for when a search starts, so a page
// built early still searches the drive selected at that moment.
SearchPage::SearchPage(std::function<const DiskContext*()> selected_disk, QWidget* parent)
    : QWidget(parent), selected_disk_(std::move(selected_disk)) {
  setObjectName(QStringLiteral("TabSheetSearch"));
  start_ = new QPushButton(QStringLiteral("Search the disk"), this);
  start_->setObjectName(QStringLiteral("ButtonSearch"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("ButtonSearchCancel"));
  cancel_->setEnabled(false);
  copy_script_ = new QPushButton(QStringLiteral("Copy sfdisk script"), this);
  copy_script_->setObjectName(QStringLiteral("ButtonCopySfdisk"));
  copy_script_->setEnabled(false);
  show_files_button_ = new QPushButton(QStringLiteral("Show files"), this);
  show_files_button_->setObjectName(QStringLiteral("ButtonSearchShowFiles"));
  show_files_button_->setToolTip(QStringLiteral("Opens the chosen find in the Files tab"));
  show_files_button_->setEnabled(false);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressSearch"));
  // The bar counts in thousandths, so that a large drive shows movement between whole percents;
  // Poll and ShowResult scale to the same 1000.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  progress_->setFormat(QStringLiteral("0%"));
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("LabelSearchRate"));
  rate_->setTextFormat(Qt::PlainText);
  rate_->setMinimumWidth(220);
  summary_ = new QLabel(QStringLiteral("Reads every sector of the drive; writes none."), this);
  summary_->setObjectName(QStringLiteral("LabelSearchSummary"));
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);

  table_ = MakeTable("TableSearch", SearchColumnTitles(), this);
  dropped_ = MakeTable("TableSearchDropped", SearchDropColumnTitles(), this);
  proposal_ = new QPlainTextEdit(this);
  proposal_->setObjectName(QStringLiteral("MemoSearchProposal"));
  proposal_->setReadOnly(true);
  proposal_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  proposal_->setFont(PaneFont());

  auto* controls = new QHBoxLayout;
  controls->addWidget(start_);
  controls->addWidget(cancel_);
  controls->addWidget(progress_, 1);
  controls->addWidget(rate_);
  controls->addWidget(show_files_button_);
  controls->addWidget(copy_script_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);
  box->addLayout(controls);
  box->addWidget(summary_);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->setChildrenCollapsible(false);
  split->addWidget(Titled(QStringLiteral("Found"), "LabelSearchFound", table_));
  split->addWidget(
      Titled(QStringLiteral("Dropped (not partitions)"), "LabelSearchDropped", dropped_));
  split->addWidget(Titled(QStringLiteral("Proposed partition table (an sfdisk script to review; "
                                         "Bootlens never writes it)"),
                          "LabelSearchProposal", proposal_));
  split->setStretchFactor(0, 5);
  split->setStretchFactor(1, 2);
  split->setStretchFactor(2, 3);
  box->addWidget(split, 1);

  timer_ = new QTimer(this);
  timer_->setInterval(kPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(start_, &QPushButton::clicked, this, [this] { StartSearch(); });
  // Only asks the search to stop. The buttons change back in Poll, once the search reports that it
  // no longer runs.
  connect(cancel_, &QPushButton::clicked, this, [this] { search_.Cancel(); });
  // The same from the find's context menu.
  auto* show_files = new QAction(QStringLiteral("Show files"), table_);
  show_files->setObjectName(QStringLiteral("ActionSearchShowFiles"));
  table_->addAction(show_files);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(show_files, &QAction::triggered, this, [this] { ShowFilesOfChosenFind(); });
  connect(show_files_button_, &QPushButton::clicked, this, [this] { ShowFilesOfChosenFind(); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    // currentRow is -1 when no cell is current, and that has to be tested before the cast, which
    // would turn it into a huge index.
    show_files_button_->setEnabled(table_->currentRow() >= 0 &&
                                   static_cast<size_t>(table_->currentRow()) < finds_.size());
  });
  connect(copy_script_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(ToQString(sfdisk_script_)); });
}

// The search's own destructor cancels it and waits for its thread.
SearchPage::~SearchPage() = default;

void SearchPage::StartSearch() {
  const DiskContext* disk = selected_disk_();
  if (disk == nullptr) {
    summary_->setText(QStringLiteral("No drive is selected."));
    return;
  }
  sector_size_ = disk->logical_sector_size;
  // Started before anything is cleared, so a search that does not start leaves the earlier finds
  // and script in place.
  if (!search_.Start(*disk, ScanOptions{}))
    return;
  table_->setRowCount(0);
  finds_.clear();
  // Stored with the finds because the user may select another drive while the search runs or after
  // it; the finds still belong to this one.
  finds_location_ = disk->location;
  dropped_->setRowCount(0);
  proposal_->clear();
  sfdisk_script_.clear();
  copy_script_->setEnabled(false);
  start_->setEnabled(false);
  cancel_->setEnabled(true);
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("0%"));
  summary_->setText(ToQString("Searching " + disk->location + " ..."));
  timer_->start();
}

void SearchPage::Poll() {
  // Once the result is shown the last progress would only overwrite what it says.
  if (!timer_->isActive())
    return;
  // The progress is read before the test for the end, so the bar and the rate are also brought up
  // to date on the last tick. A fraction of 0.25 sets the bar to 250.
  const ScanProgress progress = search_.Progress();
  progress_->setValue(static_cast<int>(progress.Fraction() * 1000));
  progress_->setFormat(ToQString(SearchProgressBarText(progress)));
  rate_->setText(ToQString(SearchProgressText(progress, sector_size_)));
  if (search_.Running())
    return;
  // Stopped before the result is shown: the inactive timer is what makes a later Poll, such as the
  // one at the end of SearchToEnd, return without doing anything.
  timer_->stop();
  start_->setEnabled(true);
  cancel_->setEnabled(false);
  if (std::optional<ScanResult> result = search_.TakeResult())
    ShowResult(*result);
}

void SearchPage::ShowResult(const ScanResult& result) {
  // Only a search that ran to its end fills the bar. One that was cancelled, or ended with
  // gone_error set, keeps the progress Poll wrote last.
  if (!result.cancelled && result.gone_error == 0) {
    progress_->setValue(1000);
    // Both ends count as searched, hence the 1: sectors 0 to 2047 are 2048 sectors.
    const uint64_t total = result.last_sector - result.first_sector + 1;
    progress_->setFormat(ToQString(SearchProgressBarText({total, total, 0, 0}) + " - done"));
  }
  rate_->setText(ToQString("searched in " + DurationText(result.seconds)));
  summary_->setText(ToQString(SearchSummaryText(result)));
  finds_ = result.found;
  table_->setRowCount(static_cast<int>(result.found.size()));
  for (size_t row = 0; row < result.found.size(); ++row) {
    const ScanFind& find = result.found[row];
    std::vector<std::string> cells =
        SearchFindCells(find, result.sector_size, result.proposed_label);
    // The first cell is replaced by the row's number counted from 1, while finds_ is indexed from
    // 0.
    cells[0] = std::to_string(row + 1);
    for (size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(ToQString(cells[column]));
      item->setToolTip(ToQString(cells[column]));
      if (find.in_table == TableCover::kNone)
        item->setBackground(kOutsideTables);
      table_->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
  }
  dropped_->setRowCount(static_cast<int>(result.dropped.size()));
  for (size_t row = 0; row < result.dropped.size(); ++row) {
    const std::vector<std::string> cells = SearchDropCells(result.dropped[row]);
    for (size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(ToQString(cells[column]));
      item->setToolTip(ToQString(cells[column]));
      dropped_->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
  }
  proposal_->setPlainText(ToQString(SearchProposalText(result)));
  FitColumns();
  // The notes go along as sfdisk comments: what was cut or left out stays with the script.
  sfdisk_script_ = result.proposed_sfdisk.empty() ? "" : SearchProposalText(result);
  copy_script_->setEnabled(!sfdisk_script_.empty());
}

// The finds' type name, name, file system, table and evidence give way first; the dropped
// structures' description and reason.
void SearchPage::FitColumns() {
  // The numbers are column positions in the order of SearchColumnTitles and
  // SearchDropColumnTitles; a column added or moved there has to be followed here.
  FitColumnsOf(table_, {6, 7, 9, 10, 11, 12});
  FitColumnsOf(dropped_, {2, 3});
}

// Reached from the button and from the context menu. The menu entry is not disabled with the
// button, so the row and the handler are checked again here.
void SearchPage::ShowFilesOfChosenFind() {
  const int row = table_->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= finds_.size() || !show_files_)
    return;
  show_files_(finds_[static_cast<size_t>(row)].start);
}

void SearchPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns();
}

// While events are processed the timer may already have run the last Poll; the call after the loop
// then does nothing, and otherwise shows the result without waiting for a tick. The wait ends
// after 600000 ms, ten minutes, and a search still running then stays with the timer. With no
// drive selected nothing is started and the call returns at once.
void SearchPage::SearchToEnd() {
  StartSearch();
  QElapsedTimer waited;
  waited.start();
  while (search_.Running() && waited.elapsed() < 600000)
    QApplication::processEvents(QEventLoop::AllEvents, kPollMilliseconds);
  Poll();
}

}  // namespace bootlens
