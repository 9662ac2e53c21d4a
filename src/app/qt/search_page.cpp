#include "app/qt/search_page.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/qt/window_fonts.h"
#include "scan/scan_lines.h"

namespace bootlens {
namespace {

constexpr int kPollMilliseconds = 100;
// Finds no table lists: the rows a user came to the page for.
const QColor kOutsideTables(255, 236, 179);

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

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
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressSearch"));
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("LabelSearchRate"));
  rate_->setTextFormat(Qt::PlainText);
  rate_->setMinimumWidth(220);
  summary_ = new QLabel(QStringLiteral("Reads every sector of the drive; writes none."), this);
  summary_->setObjectName(QStringLiteral("LabelSearchSummary"));
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);

  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("TableSearch"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(20);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setFont(ControlFont(11));
  const std::vector<std::string> titles = SearchColumnTitles();
  table_->setColumnCount(static_cast<int>(titles.size()));
  for (size_t i = 0; i < titles.size(); ++i)
    table_->setHorizontalHeaderItem(static_cast<int>(i), new QTableWidgetItem(Text(titles[i])));

  auto* controls = new QHBoxLayout;
  controls->addWidget(start_);
  controls->addWidget(cancel_);
  controls->addWidget(progress_, 1);
  controls->addWidget(rate_);
  controls->addWidget(copy_script_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);
  box->addLayout(controls);
  box->addWidget(summary_);
  box->addWidget(table_, 1);

  timer_ = new QTimer(this);
  timer_->setInterval(kPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(start_, &QPushButton::clicked, this, [this] { StartSearch(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { search_.Cancel(); });
  connect(copy_script_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(Text(sfdisk_script_)); });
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
  if (!search_.Start(*disk, ScanOptions{}))
    return;
  table_->setRowCount(0);
  sfdisk_script_.clear();
  copy_script_->setEnabled(false);
  start_->setEnabled(false);
  cancel_->setEnabled(true);
  progress_->setValue(0);
  summary_->setText(Text("Searching " + disk->location + " ..."));
  timer_->start();
}

void SearchPage::Poll() {
  const ScanProgress progress = search_.Progress();
  progress_->setValue(static_cast<int>(progress.Fraction() * 1000));
  rate_->setText(Text(SearchProgressText(progress, sector_size_)));
  if (search_.Running())
    return;
  timer_->stop();
  start_->setEnabled(true);
  cancel_->setEnabled(false);
  if (std::optional<ScanResult> result = search_.TakeResult())
    ShowResult(*result);
}

void SearchPage::ShowResult(const ScanResult& result) {
  if (!result.cancelled && result.gone_error == 0)
    progress_->setValue(1000);
  rate_->setText(Text("searched in " + DurationText(result.seconds)));
  summary_->setText(Text(SearchSummaryText(result)));
  table_->setRowCount(static_cast<int>(result.found.size()));
  for (size_t row = 0; row < result.found.size(); ++row) {
    const ScanFind& find = result.found[row];
    std::vector<std::string> cells = SearchFindCells(find, result.sector_size);
    cells[0] = std::to_string(row + 1);
    for (size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(Text(cells[column]));
      item->setToolTip(Text(cells[column]));
      if (find.in_table == TableCover::kNone)
        item->setBackground(kOutsideTables);
      table_->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
  }
  table_->resizeColumnsToContents();
  sfdisk_script_ = result.proposed_sfdisk;
  copy_script_->setEnabled(!sfdisk_script_.empty());
}

void SearchPage::SearchToEnd() {
  StartSearch();
  QElapsedTimer waited;
  waited.start();
  while (search_.Running() && waited.elapsed() < 600000)
    QApplication::processEvents(QEventLoop::AllEvents, kPollMilliseconds);
  Poll();
}

}  // namespace bootlens
