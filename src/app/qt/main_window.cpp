// SPDX-License-Identifier: Apache-2.0
#include "app/qt/main_window.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/disk_hint.h"
#include "app/qt/banner_image.h"
#include "app/qt/boot_page.h"
#include "app/qt/disk_bar_widget.h"
#include "app/qt/files_page.h"
#include "app/qt/qt_main_view.h"
#include "app/qt/search_page.h"
#include "app/qt/sectors_page.h"
#include "app/qt/window_fonts.h"
#include "build_info.h"

namespace bootlens {
namespace {

// The tab captions, in the order of PageId.
constexpr const char* kTabCaptions[] = {
    "Main Page",
    "Master Boot Record",
    "Partition Boot Record",
    "SmartReport",
    "Disk Map",
    "Sectors",
    "Search",
    "Files",
    "Boot",
    "About",
};

}  // namespace

// The order matters here. The main page must exist before the view, which works on its controls;
// the view must exist before the form, which is made from it; and FormCreate runs once the tab
// signals are connected, so a page change during it would already build its page.
MainWindow::MainWindow(WindowServices services) : services_(std::move(services)) {
  // BuildControls indexes the captions by page number, so a page added without a caption stops the
  // build here. kPageCount is derived from kAbout, which therefore has to stay the last PageId.
  static_assert(std::size(kTabCaptions) == kPageCount);
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Bootlens"));
  // A fixed frame with the system menu and the minimise button, no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(ControlFont(12));

  BuildControls();
  BuildPage(PageId::kMain);
  view_ = std::make_unique<QtMainView>(*this, controls_, services_.present_message,
                                       [this](PageId page) { BuildPage(page); });
  form_ = std::make_unique<MainForm>(*view_);
  BindEvents();
  form_->FormCreate();
  // The hint is worked out from the form's current disk, so it has to follow FormCreate.
  ShowDiskHint();
}

// Defaulted here and not in the header because the header only forward-declares QtMainView, and
// unique_ptr needs the complete type to delete it. The form is declared after the view, so it is
// destroyed first and never outlives the view it was made from.
MainWindow::~MainWindow() = default;

MainView& MainWindow::View() {
  return *view_;
}

void MainWindow::BuildControls() {
  controls_.page_control1 = new QTabWidget;
  controls_.page_control1->setObjectName(QStringLiteral("PageControl1"));
  // Every page gets its tab and an empty frame at once, so a tab's index equals its PageId from
  // the start (kDiskMap is index 4) whatever order the pages are built in. BuildPage later puts
  // the contents into the frame's layout.
  for (size_t page = 0; page < kPageCount; ++page) {
    frames_[page] = new QWidget;
    auto* fill = new QVBoxLayout(frames_[page]);
    fill->setContentsMargins(0, 0, 0, 0);
    controls_.page_control1->addTab(frames_[page], QString::fromLatin1(kTabCaptions[page]));
  }

  controls_.button_exit = new QPushButton(QStringLiteral("Exit"));
  controls_.button_exit->setObjectName(QStringLiteral("ButtonExit"));

  // Outside every page: the main page's panes keep their lines whatever the disk holds.
  controls_.disk_hint = new QLabel;
  controls_.disk_hint->setObjectName(QStringLiteral("DiskHint"));
  controls_.disk_hint->setContentsMargins(6, 1, 6, 1);
  controls_.disk_hint->setAutoFillBackground(true);
  controls_.disk_hint->setBackgroundRole(QPalette::ToolTipBase);
  controls_.disk_hint->setForegroundRole(QPalette::ToolTipText);
  controls_.disk_hint->hide();

  // The layout makes the three widgets children of the window, which then deletes them. The
  // stretch of 1 gives the tabs the height that the hint and the button do not use.
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(controls_.disk_hint);
  box->addWidget(controls_.page_control1, 1);
  box->addWidget(controls_.button_exit);
}

// Creates the page's widgets and records those needed later in controls_ or files_page_. The
// result has no parent until BuildPage adds it to a frame. Every case but the main page may rely
// on view_, since only the main page is built before the view exists.
QWidget* MainWindow::MakePageContents(PageId page) {
  switch (page) {
    case PageId::kMain:
      return BuildMainPage(controls_);
    case PageId::kMasterBootRecord:
      return BuildMasterBootRecordPage(controls_);
    case PageId::kPartitionBootRecord:
      return BuildPartitionBootRecordPage(controls_);
    case PageId::kSmartReport:
      return BuildSmartReportPage(controls_);
    case PageId::kDiskMap:
      return BuildDiskMapPage(controls_);
    case PageId::kSectors:
      controls_.sectors_page = new SectorsPage;
      // A page built late has missed the earlier drive changes, so it is given the current number
      // now; the spin edit's handler passes on the later ones.
      controls_.sectors_page->FollowDrive(view_->DriveNumber());
      return controls_.sectors_page;
    case PageId::kSearch:
      // The page gets a function and not a disk pointer, so it asks the form at the time of use
      // and sees the drive selected then.
      controls_.search_page = new SearchPage([this] { return form_->Disk(); });
      controls_.search_page->OnShowFiles([this](uint64_t start) { ShowFiles(start); });
      return controls_.search_page;
    case PageId::kFiles:
      files_page_ =
          new FilesPage([this] { return form_->Disk(); }, [this] { return SearchFinds(); });
      return files_page_;
    case PageId::kBoot:
      controls_.boot_page = new BootPage;
      controls_.boot_page->FollowDrive(view_->DriveNumber());
      return controls_.boot_page;
    case PageId::kAbout:
      return BuildAboutPage(controls_);
  }
  return nullptr;
}

void MainWindow::BuildPage(PageId page) {
  const auto index = static_cast<size_t>(page);
  if (built_[index])
    return;
  // Set before the contents are made, so a nested request for the same page returns at once and
  // does not add a second set of contents.
  built_[index] = true;
  QWidget* contents = MakePageContents(page);
  QWidget* frame = frames_[index];
  frame->layout()->addWidget(contents);
  // The layout would show it only when the event loop next runs: an opened page is drawn
  // at once, as a page that existed is.
  if (frame->isVisible())
    contents->show();
  KeepExitLastInTabOrder();
  // The main page is built before the view, which takes its controls as it is made.
  if (view_ != nullptr)
    view_->ControlsBuilt();
  // Connected last: the control pointers are filled in by then, and signals sent while
  // ControlsBuilt hands over stored state start no command.
  BindPageEvents(page);
}

void MainWindow::KeepExitLastInTabOrder() {
  // A page built now joins the end of the focus chain, behind the Exit button.
  QWidget* last = nullptr;
  // The focus chain is a ring, so the walk ends when it is back at the window. With the order
  // tabs, A, Exit, B, `last` ends up as B and Exit is moved behind it.
  for (QWidget* next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
    if (next != controls_.button_exit && next->focusPolicy() != Qt::NoFocus)
      last = next;
  }
  if (last != nullptr)
    QWidget::setTabOrder(last, controls_.button_exit);
}

void MainWindow::BuildEveryPage() {
  for (size_t page = 0; page < kPageCount; ++page)
    BuildPage(static_cast<PageId>(page));
}

void MainWindow::FocusFirstControl(QWidget* page) {
  // Focus that rests elsewhere, such as on the tab bar, is left where it is.
  if (focusWidget() != page)
    return;
  for (QWidget* next = page->nextInFocusChain(); next != page; next = next->nextInFocusChain()) {
    // The policy is a set of bits: StrongFocus contains TabFocus and passes, while ClickFocus
    // alone does not. The chain runs through the whole window, so the ancestor test keeps out
    // controls of other pages.
    if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->focusProxy() == nullptr &&
        next->isVisibleTo(next) && next->isEnabled() && page->isAncestorOf(next)) {
      next->setFocus();
      return;
    }
  }
}

void MainWindow::BindEvents() {
  // A page is built when it is first opened; the map is read when its page is first shown,
  // then again with every change of drive.
  connect(controls_.page_control1, &QTabWidget::currentChanged, this, [this](int index) {
    const auto page = static_cast<PageId>(index);
    // The index is -1 when no tab is current, so it is tested before PageBuilt uses it as an array
    // position.
    if (index >= 0 && !PageBuilt(page)) {
      BuildPage(page);
      FocusFirstControl(frames_[static_cast<size_t>(index)]);
    }
    // The flag also tells the spin edit's handler that there is a bar to redraw. The bar is drawn
    // after ShowDiskMap because it takes the form's current map.
    if (page == PageId::kDiskMap && !disk_map_opened_) {
      disk_map_opened_ = true;
      form_->ShowDiskMap();
      ShowDiskBar();
    }
  });
  connect(controls_.button_exit, &QPushButton::clicked, this, &QWidget::close);
}

// The handlers look up form_ when a signal arrives, not when they are connected. The main page
// depends on this, as it is bound before the form is created.
void MainWindow::BindPageEvents(PageId page) {
  switch (page) {
    case PageId::kMain:
      // The form handles the new drive first, because the hint, the bar and the pages below read
      // their state from it. Pages not built yet are skipped. SetDriveNumber blocks this signal,
      // so only changes made outside that method arrive here.
      connect(controls_.spin_edit1, &QSpinBox::valueChanged, this, [this] {
        form_->SpinEdit1Change();
        ShowDiskHint();
        if (disk_map_opened_)
          ShowDiskBar();
        if (controls_.sectors_page != nullptr)
          controls_.sectors_page->FollowDrive(form_->View().DriveNumber());
        if (controls_.boot_page != nullptr)
          controls_.boot_page->FollowDrive(form_->View().DriveNumber());
        if (files_page_ != nullptr)
          files_page_->FollowDrive();
      });
      for (int n = 1; n <= 4; ++n) {
        // Partitions count from 1 and the array from 0, so partition 3 is at index 2. `n` is
        // captured by value because the loop variable is gone when the click comes.
        connect(controls_.partition_buttons[static_cast<size_t>(n - 1)], &QToolButton::clicked,
                this, [this, n] { form_->AnalyzePartitionsClick(PartitionButton(n)); });
      }
      connect(controls_.button1, &QPushButton::clicked, this, [this] { form_->Button1Click(); });
      connect(controls_.button_log_file, &QPushButton::clicked, this,
              [this] { form_->ButtonLogFileClick(); });
      // This button and speed_button1 on the SmartReport page run the same command.
      connect(controls_.speed_button2, &QToolButton::clicked, this,
              [this] { form_->SpeedButton1Click(); });
      break;
    case PageId::kMasterBootRecord:
      connect(controls_.button_ioclt, &QPushButton::clicked, this,
              [this] { form_->ButtonIOCLTClick(); });
      break;
    case PageId::kSmartReport:
      connect(controls_.speed_button1, &QToolButton::clicked, this,
              [this] { form_->SpeedButton1Click(); });
      connect(controls_.button_health, &QToolButton::clicked, this,
              [this] { form_->ButtonHealthClick(); });
      break;
    case PageId::kDiskMap:
      // Only the new row is taken from the signal's four arguments. A pick on the bar also passes
      // through here, since it changes the table's current cell.
      connect(controls_.disk_map_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        form_->DiskMapRowSelected(row);
        controls_.disk_bar->SelectPartition(row);
      });
      // A partition picked on the bar is picked in the table, which shows its details.
      connect(controls_.disk_bar, &DiskBarWidget::partitionActivated, this,
              [this](int row) { controls_.disk_map_table->setCurrentCell(row, 0); });
      break;
    case PageId::kAbout:
      connect(controls_.image1, &BannerImage::clicked, this, [this] {
        services_.open_url(QUrl(QString::fromUtf8(build_info::kDonationAddress)));
      });
      break;
    // These pages are listed and not covered by a default, so that a compiler can warn when a new
    // PageId has no case.
    case PageId::kPartitionBootRecord:
    case PageId::kSectors:
    case PageId::kSearch:
    case PageId::kFiles:
    case PageId::kBoot:
      break;
  }
}

FilesPage* MainWindow::Files() {
  BuildPage(PageId::kFiles);
  return files_page_;
}

std::vector<ScanFind> MainWindow::SearchFinds() const {
  // A search of another drive found nothing on this one.
  const DiskContext* disk = form_->Disk();
  // The null tests come first so that the comparison is reached only with both a search page and a
  // disk.
  if (controls_.search_page == nullptr || disk == nullptr ||
      controls_.search_page->FindsLocation() != disk->location)
    return {};
  return controls_.search_page->Finds();
}

// The page is built before the tab changes, so the tab handler finds it ready and does not move
// the focus to its first control.
void MainWindow::ShowFiles(uint64_t start) {
  FilesPage* files = Files();
  controls_.page_control1->setCurrentIndex(static_cast<int>(PageId::kFiles));
  files->OpenVolume(start);
}

void MainWindow::ShowDiskHint() {
  const std::string hint = DiskHint(form_->Disk(), form_->Sector(0));
  controls_.disk_hint->setText(QString::fromStdString(hint));
  // A hidden label takes no room in the layout, so without a hint the tabs get its height.
  controls_.disk_hint->setVisible(!hint.empty());
}

void MainWindow::ShowDiskBar() {
  const std::optional<DiskMap>& map = form_->CurrentDiskMap();
  controls_.disk_bar->SetMap(map ? &*map : nullptr);
  // SetDiskMapTable fills the table with its signals blocked, so the bar has not heard which row
  // was selected and is told here, after it has its map.
  controls_.disk_bar->SelectPartition(controls_.disk_map_table->currentRow());
}

void MainWindow::showEvent(QShowEvent* event) {
  // The title is set once, when the window is first shown; later shows (after a restore from
  // the task bar) must not add the version again.
  if (!title_shown_) {
    title_shown_ = true;
    setWindowTitle(QString::fromStdString(form_->FormShowTitle(windowTitle().toStdString())));
  }
  QWidget::showEvent(event);
}

}  // namespace bootlens
