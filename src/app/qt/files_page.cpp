// SPDX-License-Identifier: Apache-2.0
#include "app/qt/files_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/files_lines.h"
#include "app/qt/files_table_model.h"
#include "app/qt/qt_colours.h"
#include "app/qt/qt_text.h"
#include "app/qt/window_fonts.h"
#include "diskmap/build_disk_map.h"
#include "files/file_entry_text.h"

namespace bootlens {
namespace {

// Shows one volume's files as a folder tree and a table, and copies chosen entries into a
// directory; browser_ does the reading and copying in the background. Folders to list wait in
// pending_, StartNext() starts one at a time, and the timer drives Poll(), which takes finished
// results and starts the next. start_, listed_ and tree_items_ belong to the volume now open and
// are cleared together when it changes; ShowListing() drops late results of an earlier one.
// ReadVolumes() must run before a volume can be opened, so the opening methods call it when
// needed.
constexpr int kFilesPollMilliseconds = 50;
// Tree items carry their full path and deleted flag, so handlers need not work them out from the
// visible text.
constexpr int kPathRole = Qt::UserRole;
constexpr int kDeletedRole = Qt::UserRole + 1;

QString AskForDirectory(QWidget* parent) {
  return QFileDialog::getExistingDirectory(parent, QStringLiteral("Copy to"), QDir::homePath());
}

// Deleted entries grey, damaged ones red: the damage is what a user must not miss.
void MarkState(QTreeWidgetItem* item, const FileEntry& entry) {
  // Damage is tested first, so an entry both deleted and damaged is red.
  if (entry.Damaged())
    item->setForeground(0, kFilesDamagedText);
  else if (entry.deleted)
    item->setForeground(0, kFilesDeletedText);
}

}  // namespace

// Both sources are called when volumes are read or listed, not here. `search_finds` may be left
// empty; `selected_disk` may not, though it can return null for no drive.
FilesPage::FilesPage(DiskSource selected_disk, FindSource search_finds, QWidget* parent)
    : QWidget(parent),
      selected_disk_(std::move(selected_disk)),
      search_finds_(std::move(search_finds)),
      choose_directory_(AskForDirectory) {
  setObjectName(QStringLiteral("TabSheetFiles"));
  chooser_ = new QComboBox(this);
  chooser_->setObjectName(QStringLiteral("ComboFilesVolume"));
  // The width follows the minimum of 20 characters, not the longest volume text, which would push
  // the other controls aside.
  chooser_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  chooser_->setMinimumContentsLength(20);
  start_edit_ = new QLineEdit(this);
  start_edit_->setObjectName(QStringLiteral("EditFilesStart"));
  start_edit_->setPlaceholderText(QStringLiteral("2048, 0x800, p1"));
  start_edit_->setMaximumWidth(130);
  start_edit_->setToolTip(
      QStringLiteral("The sector the file system starts at: a number, 0x800, 800h, pN, p4+2"));
  open_ = new QPushButton(QStringLiteral("Open"), this);
  open_->setObjectName(QStringLiteral("ButtonFilesOpen"));
  show_deleted_ = new QCheckBox(QStringLiteral("Show deleted files"), this);
  show_deleted_->setObjectName(QStringLiteral("CheckFilesShowDeleted"));
  show_deleted_->setChecked(true);
  status_ =
      new QLabel(QStringLiteral("Reads the volume's files; writes nothing to the disk."), this);
  status_->setObjectName(QStringLiteral("LabelFilesStatus"));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("TreeFiles"));
  tree_->setColumnCount(1);
  tree_->setHeaderHidden(true);
  tree_->header()->setStretchLastSection(true);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree_->setTextElideMode(Qt::ElideRight);
  tree_->setIndentation(14);
  tree_->setFont(ControlFont(11));

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("TableFiles"));
  model_ = new FilesTableModel(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(20);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setFont(ControlFont(11));
  // The name takes the width the other columns leave; FitColumns() sizes those to their contents.
  table_->horizontalHeader()->setSectionResizeMode(FilesTableModel::kNameColumn,
                                                   QHeaderView::Stretch);

  copy_ = new QPushButton(QStringLiteral("Copy to..."), this);
  copy_->setObjectName(QStringLiteral("ButtonFilesCopy"));
  copy_->setToolTip(QStringLiteral(
      "Copies the chosen files and folders (or else the shown folder) into a directory"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("ButtonFilesCancel"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressFiles"));
  // Thousandths, to match FilesCopyProgressPermille().
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  progress_->setFormat(QString());
  summary_ = new QPlainTextEdit(this);
  summary_->setObjectName(QStringLiteral("MemoFilesSummary"));
  summary_->setReadOnly(true);
  summary_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  summary_->setFont(ControlFont(11));
  summary_->setFixedHeight(70);
  summary_->setPlaceholderText(QStringLiteral(
      "Choose files or folders in the table (none: the folder shown), then \"Copy to...\": "
      "the copy's summary appears here, damaged files with their unreadable sectors."));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Volume:"), this));
  top->addWidget(chooser_, 1);
  top->addWidget(new QLabel(QStringLiteral("Start sector:"), this));
  top->addWidget(start_edit_);
  top->addWidget(open_);
  top->addWidget(show_deleted_);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setChildrenCollapsible(false);
  split->addWidget(tree_);
  split->addWidget(table_);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  split->setSizes({220, 660});
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(copy_);
  bottom->addWidget(progress_, 1);
  bottom->addWidget(cancel_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);
  box->addLayout(top);
  box->addWidget(status_);
  box->addWidget(split, 1);
  box->addLayout(bottom);
  box->addWidget(summary_);

  // Not started here: StartNext() and CopySelected() start it, and Poll() stops it when nothing
  // runs.
  timer_ = new QTimer(this);
  timer_->setInterval(kFilesPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  // `activated` comes from the user's choice alone, so FillChooser() setting the index does not
  // open a volume.
  connect(chooser_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && static_cast<size_t>(index) < volumes_.size())
      OpenVolume(volumes_[static_cast<size_t>(index)].start);
  });
  connect(open_, &QPushButton::clicked, this, [this] { OpenTypedStart(); });
  connect(start_edit_, &QLineEdit::returnPressed, this, [this] { OpenTypedStart(); });
  connect(show_deleted_, &QCheckBox::toggled, this, [this] { ApplyDeletedSwitch(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The item is null when the tree is cleared.
    if (item != nullptr)
      ShowDirectory(item->data(0, kPathRole).toString().toStdString());
  });
  // Expanding a folder reads it once, for the tree; the folder shown in the table stays the same.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    const std::string path = item->data(0, kPathRole).toString().toStdString();
    if (listed_.count(path) == 0)
      Queue(path);
  });
  connect(table_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenRow(index.row()); });
  connect(copy_, &QPushButton::clicked, this, [this] { CopySelected(); });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Emptied before the cancel, or else the next Poll() would start the folder waiting behind the
    // one cancelled.
    pending_.clear();
    browser_.Cancel();
  });
  UpdateButtons();
}

// The browser's own destructor cancels what runs and waits for its thread.
FilesPage::~FilesPage() = default;

void FilesPage::FollowDrive() {
  // A hidden page keeps its old contents until showEvent() finds this flag cleared.
  volumes_read_ = false;
  if (isVisible())
    ReadVolumes();
}

void FilesPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The drive's map is read when the page is first shown; the search may have found more since.
  if (!volumes_read_)
    ReadVolumes();
  else
    FillChooser();
}

void FilesPage::ReadVolumes() {
  // Set before anything else: OpenVolume(), called below, calls this method while the flag is
  // false, and the two would call each other without end.
  volumes_read_ = true;
  browser_.Cancel();
  pending_.clear();
  // While start_ is empty, ShowListing() drops whatever the cancelled read still delivers.
  start_.reset();
  model_->Clear();
  listed_.clear();
  // The map holds bare pointers to items that the tree's clear() deletes, so both are emptied
  // together.
  tree_items_.clear();
  tree_->clear();
  const DiskContext* disk = selected_disk_();
  disk_.reset();
  map_ = DiskMap{};
  if (disk == nullptr) {
    FillChooser();
    ShowStatus("No drive is selected.", true);
    return;
  }
  // The page keeps its own copy for the listings and copies that follow.
  disk_ = *disk;
  map_ = BuildDiskMap(*disk_);
  FillChooser();
  if (!volumes_.empty())
    OpenVolume(volumes_.front().start);
  else
    ShowStatus("No partition of " + disk_->location +
                   " holds a file system the map recognises; type the start sector of one, or "
                   "search the disk first.",
               false);
}

void FilesPage::FillChooser() {
  // A search source that was not given counts as having found nothing.
  volumes_ = FilesVolumes(map_, search_finds_ ? search_finds_() : std::vector<ScanFind>{});
  // Refilling the list is not a choice by the user, so its signals are held back.
  QSignalBlocker quiet(chooser_);
  chooser_->clear();
  // Stays -1, with no line chosen, when the open start is not in the list, as with a typed sector.
  // If two volumes share a start, the first is marked.
  int current = -1;
  for (size_t i = 0; i < volumes_.size(); ++i) {
    chooser_->addItem(ToQString(volumes_[i].text));
    chooser_->setItemData(static_cast<int>(i), ToQString(volumes_[i].text), Qt::ToolTipRole);
    if (current < 0 && start_ && volumes_[i].start == *start_)
      current = static_cast<int>(i);
  }
  chooser_->setCurrentIndex(current);
}

void FilesPage::OpenTypedStart() {
  const std::string error = OpenStartText(start_edit_->text().toStdString());
  if (!error.empty())
    ShowStatus("Start sector '" + start_edit_->text().toStdString() + "': " + error, true);
}

// Returns the reason when the text cannot be used. An empty return means that the start was
// understood and passed to OpenVolume(), not that a file system was found there: that shows when
// the root listing arrives.
std::string FilesPage::OpenStartText(const std::string& text) {
  if (!volumes_read_)
    ReadVolumes();
  if (!disk_)
    return "no drive is selected";
  // The map is needed for forms such as p1, so the volumes are read before the text is parsed.
  const FilesStart start = ParseFilesStart(text, map_);
  if (!start.lba)
    return start.error;
  OpenVolume(*start.lba);
  return "";
}

void FilesPage::OpenVolume(uint64_t start) {
  if (!volumes_read_)
    ReadVolumes();
  if (!disk_)
    return;
  // Tested before the Cancel() below, which would end the copy, as both kinds of work share
  // browser_.
  if (copying_) {
    ShowStatus("A copy runs: cancel it or wait for its end before opening another volume.", true);
    return;
  }
  browser_.Cancel();
  pending_.clear();
  start_ = start;
  model_->Clear();
  listed_.clear();
  tree_items_.clear();
  tree_->clear();
  shown_path_ = "/";
  // Called again after start_ is set, so that the chooser marks this volume.
  FillChooser();
  start_edit_->setText(QString::number(start));
  auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("/")});
  root->setData(0, kPathRole, QStringLiteral("/"));
  root->setToolTip(0, QStringLiteral("/"));
  tree_items_["/"] = root;
  {
    // Selecting the root would otherwise run ShowDirectory("/"), which queues the root itself and
    // replaces the status; here it is queued once, at the end.
    QSignalBlocker quiet(tree_);
    tree_->setCurrentItem(root);
  }
  ShowStatus("Opening the file system at sector " + std::to_string(start) + " of " +
                 disk_->location + " ...",
             false);
  Queue("/");
}

// A folder already waiting is not added twice. One being read now has left pending_ and can be
// queued again; ShowListing() ignores the second result.
void FilesPage::Queue(const std::string& path) {
  if (std::find(pending_.begin(), pending_.end(), path) == pending_.end())
    pending_.push_back(path);
  StartNext();
}

void FilesPage::StartNext() {
  // Started even when nothing new can begin, since Poll() must still take the result of what is
  // running; it stops the timer itself when all is idle.
  timer_->start();
  if (browser_.Running() || pending_.empty() || !disk_ || !start_)
    return;
  // The directory shown goes first: the user waits for it.
  auto next = std::find(pending_.begin(), pending_.end(), shown_path_);
  if (next == pending_.end())
    next = pending_.begin();
  // Copied out first, as erase() ends the life of the element `next` points to.
  const std::string path = *next;
  pending_.erase(next);
  browser_.List(*disk_, *start_, path);
  UpdateButtons();
}

void FilesPage::Poll() {
  if (browser_.Running())
    return;
  // Finished results are taken before StartNext() gives browser_ new work.
  if (std::optional<DirectoryListing> listing = browser_.TakeListing())
    ShowListing(*listing);
  if (std::optional<FilesCopyReport> copy = browser_.TakeCopy())
    ShowCopy(*copy);
  StartNext();
  // Has to come after StartNext(), which starts the timer on every call.
  if (!browser_.Running())
    timer_->stop();
  UpdateButtons();
}

void FilesPage::ShowListing(const DirectoryListing& listing) {
  // A listing of the volume or the drive shown before this one.
  if (!start_ || !disk_ || listing.start != *start_ || listing.location != disk_->location)
    return;
  // Cancelled by the user, or by a new request for the same volume that is already queued.
  if (listing.outcome.cancelled) {
    // Folders still waiting mean that a new request caused the cancel, and its own status must
    // stay.
    if (pending_.empty())
      ShowStatus(listing.path + ": listing cancelled", false);
    return;
  }
  if (!listing.outcome.opened) {
    // If the volume does not open, the other folders waiting on it have nothing to be read from.
    pending_.clear();
    ShowStatus(FilesVolumeText(*disk_, listing), true);
    return;
  }
  // The volume opened but not all could be read: the entries found are shown all the same, with
  // the status in the damage colour.
  const bool failed = !listing.errors.empty() || listing.outcome.stopped.has_value();
  // Asked for twice while it was read: the tree below it may have grown since the first.
  if (listed_.count(listing.path) != 0)
    return;
  const auto item = tree_items_.find(listing.path);
  // Stored before AddChildren(), which expands the item: the expand handler queues any path
  // missing from listed_ and would read this folder again.
  listed_[listing.path] = listing;
  if (item != tree_items_.end())
    AddChildren(item->second, listing);
  // A folder that was just expanded in the tree leaves the table and the status alone.
  if (listing.path == shown_path_) {
    ShowStatus(FilesVolumeText(*disk_, listing), failed);
    FillTable();
  }
}

void FilesPage::AddChildren(QTreeWidgetItem* parent, const DirectoryListing& listing) {
  qDeleteAll(parent->takeChildren());
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    const FileEntry& entry = listing.entries[i];
    if (entry.kind != FileKind::kDirectory)
      continue;
    auto* child = new QTreeWidgetItem(parent, {ToQString(FilesEntryName(entry.path))});
    child->setData(0, kPathRole, ToQString(entry.path));
    child->setData(0, kDeletedRole, entry.deleted);
    child->setToolTip(0, ToQString(entry.path + (entry.deleted ? " (deleted)" : "")));
    // Whether the folder has subfolders is not known before it is listed, so it gets an expander
    // for now; line by line the listing replaces this with the real state.
    child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // Deleted folders are hidden rather than left out, so ApplyDeletedSwitch() can bring them back
    // without reading the disk.
    child->setHidden(entry.deleted && !show_deleted_->isChecked());
    MarkState(child, entry);
    tree_items_[entry.path] = child;
  }
  parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  parent->setExpanded(true);
}

void FilesPage::ShowDirectory(const std::string& path) {
  shown_path_ = path;
  // Emptied at once, so the rows of the previous folder are not taken for this one's while it is
  // read.
  model_->Clear();
  // A folder already listed is shown from memory; it is read again after the volume is reopened.
  if (listed_.count(path) != 0) {
    ShowStatus(FilesVolumeText(*disk_, listed_.at(path)), false);
    FillTable();
    return;
  }
  ShowStatus("Listing " + path + " ...", false);
  Queue(path);
}

void FilesPage::FillTable() {
  const auto listed = listed_.find(shown_path_);
  if (listed == listed_.end() || !disk_) {
    model_->Clear();
    return;
  }
  model_->Show(*disk_, listed->second.entries, show_deleted_->isChecked());
  FitColumns();
  UpdateButtons();
}

void FilesPage::ApplyDeletedSwitch() {
  const bool show = show_deleted_->isChecked();
  for (const auto& [path, item] : tree_items_) {
    // The root has no deleted flag, which reads as false, so it is never hidden.
    if (item->data(0, kDeletedRole).toBool())
      item->setHidden(!show);
  }
  FillTable();
}

void FilesPage::OpenRow(int row) {
  const auto listed = listed_.find(shown_path_);
  if (row < 0 || row >= model_->rowCount() || listed == listed_.end())
    return;
  // Row numbers and entry numbers need not agree, so the model translates.
  const FileEntry& entry = listed->second.entries.at(model_->EntryIndex(row));
  const auto tree_item = tree_items_.find(entry.path);
  // Selecting the tree item fires its change signal, and that runs ShowDirectory(). A double click
  // on a file does nothing.
  if (entry.kind == FileKind::kDirectory && tree_item != tree_items_.end())
    tree_->setCurrentItem(tree_item->second);
}

void FilesPage::CopySelected() {
  // browser_ does one thing at a time, so no copy starts while a folder is being read.
  if (!disk_ || !start_ || browser_.Running())
    return;
  const auto listed = listed_.find(shown_path_);
  if (listed == listed_.end())
    return;
  // Copies of the entries, taken before the directory dialog opens: events keep running under it
  // and may change the table.
  std::vector<FileEntry> chosen;
  for (const QModelIndex& index :
       table_->selectionModel()->selectedRows(FilesTableModel::kNameColumn))
    chosen.push_back(listed->second.entries.at(model_->EntryIndex(index.row())));
  // Nothing chosen: the folder shown, whole.
  if (chosen.empty()) {
    FileEntry folder;
    folder.path = shown_path_;
    folder.kind = FileKind::kDirectory;
    chosen.push_back(folder);
  }
  const QString destination = choose_directory_(this);
  // Empty when the user closed the dialog without choosing.
  if (destination.isEmpty())
    return;
  // If the copy is not accepted, the last summary and the progress bar stay as they were.
  if (!browser_.Copy(*disk_, *start_, chosen, destination.toStdString(),
                     show_deleted_->isChecked()))
    return;
  // From here UpdateButtons() follows the progress and OpenVolume() refuses, until ShowCopy()
  // clears the flag.
  copying_ = true;
  summary_->clear();
  progress_->setValue(0);
  progress_->setFormat(ToQString(FilesCopyProgressText({})));
  timer_->start();
  UpdateButtons();
}

void FilesPage::ShowCopy(const FilesCopyReport& report) {
  copying_ = false;
  // Read once more at the end, as the copy may have moved on since the last poll.
  const FilesCopyProgress last = browser_.CopyProgress();
  progress_->setValue(FilesCopyProgressPermille(last));
  std::string bar = FilesCopyProgressText(last);
  // Damaged files and single errors still count as done and fill the bar to 1000; a cancelled,
  // refused or unopened copy, or a full destination, leaves it where it stopped.
  if (!report.outcome.cancelled && !report.outcome.destination_full &&
      report.outcome.refused.empty() && report.outcome.open_error.empty()) {
    progress_->setValue(1000);
    bar += " - done";
  }
  progress_->setFormat(ToQString(bar));
  summary_->setPlainText(ToQString(FilesCopySummary(*disk_, report)));
  // Damage and errors want reading: the summary is coloured as damaged entries are.
  SetPaletteColour(summary_, QPalette::Text,
                   report.damaged.empty() && report.outcome.errors == 0 &&
                           report.outcome.refused.empty() && report.outcome.open_error.empty() &&
                           !report.outcome.destination_full
                       ? palette().color(QPalette::Text)
                       : kFilesDamagedText);
}

void FilesPage::ShowStatus(const std::string& text, bool error) {
  status_->setText(ToQString(text));
  // Set on every call, so that an ordinary message after an error loses the red.
  SetPaletteColour(status_, QPalette::WindowText,
                   error ? kFilesDamagedText : palette().color(QPalette::WindowText));
}

void FilesPage::UpdateButtons() {
  const bool running = browser_.Running();
  cancel_->setEnabled(running);
  // The same conditions CopySelected() tests: an open volume, nothing running and the shown folder
  // listed.
  copy_->setEnabled(!running && start_.has_value() && listed_.count(shown_path_) != 0);
  if (copying_) {
    const FilesCopyProgress progress = browser_.CopyProgress();
    progress_->setValue(FilesCopyProgressPermille(progress));
    progress_->setFormat(ToQString(FilesCopyProgressText(progress)));
  }
}

void FilesPage::FitColumns() {
  QHeaderView* header = table_->horizontalHeader();
  // Starts at the size column, which leaves the name column its stretching.
  for (int column = FilesTableModel::kSizeColumn; column < model_->columnCount(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void FilesPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns();
}

// Blocks the caller but keeps handling events, since the timer has to fire for Poll() to run. It
// gives up after 120000 milliseconds, two minutes, and does not report that.
void FilesPage::WaitUntilIdle() {
  QElapsedTimer waited;
  waited.start();
  // The timer counts too: when the work has ended and the queue is empty, it stays active until
  // Poll() has taken the last result.
  while ((browser_.Running() || !pending_.empty() || timer_->isActive()) &&
         waited.elapsed() < 120000) {
    QApplication::processEvents(QEventLoop::AllEvents, kFilesPollMilliseconds);
    // The child process that reads the volume needs the processor more than this loop.
    QThread::msleep(5);
  }
  Poll();
}

}  // namespace bootlens
