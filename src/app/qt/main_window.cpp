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
#include "app/qt/qt_main_view.h"
#include "app/qt/search_page.h"
#include "app/qt/sectors_page.h"
#include "app/qt/window_fonts.h"
#include "build_info.h"

namespace bootlens {

MainWindow::MainWindow(WindowServices services) : services_(std::move(services)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Bootlens"));
  // A fixed frame with the system menu and the minimise button, no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(ControlFont(12));

  BuildControls();
  view_ = std::make_unique<QtMainView>(*this, controls_, services_.present_message);
  form_ = std::make_unique<MainForm>(*view_);
  BindEvents();
  form_->FormCreate();
  ShowDiskHint();
}

MainWindow::~MainWindow() = default;

MainView& MainWindow::View() {
  return *view_;
}

void MainWindow::BuildControls() {
  controls_.page_control1 = new QTabWidget;
  controls_.page_control1->setObjectName(QStringLiteral("PageControl1"));
  controls_.page_control1->addTab(BuildMainPage(controls_), QStringLiteral("Main Page"));
  controls_.page_control1->addTab(BuildMasterBootRecordPage(controls_),
                                  QStringLiteral("Master Boot Record"));
  controls_.page_control1->addTab(BuildPartitionBootRecordPage(controls_),
                                  QStringLiteral("Partition Boot Record"));
  controls_.page_control1->addTab(BuildSmartReportPage(controls_), QStringLiteral("SmartReport"));
  controls_.page_control1->addTab(BuildDiskMapPage(controls_), QStringLiteral("Disk Map"));
  controls_.sectors_page = new SectorsPage;
  controls_.page_control1->addTab(controls_.sectors_page, QStringLiteral("Sectors"));
  controls_.search_page = new SearchPage([this] { return form_->Disk(); });
  controls_.page_control1->addTab(controls_.search_page, QStringLiteral("Search"));
  controls_.boot_page = new BootPage;
  controls_.page_control1->addTab(controls_.boot_page, QStringLiteral("Boot"));
  controls_.page_control1->addTab(BuildAboutPage(controls_), QStringLiteral("About"));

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

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(controls_.disk_hint);
  box->addWidget(controls_.page_control1, 1);
  box->addWidget(controls_.button_exit);
}

void MainWindow::BindEvents() {
  connect(controls_.spin_edit1, &QSpinBox::valueChanged, this, [this] {
    form_->SpinEdit1Change();
    ShowDiskHint();
    if (disk_map_opened_)
      ShowDiskBar();
    controls_.sectors_page->FollowDrive(form_->View().DriveNumber());
    controls_.boot_page->FollowDrive(form_->View().DriveNumber());
  });
  for (int n = 1; n <= 4; ++n) {
    connect(controls_.partition_buttons[static_cast<size_t>(n - 1)], &QToolButton::clicked, this,
            [this, n] { form_->AnalyzePartitionsClick(PartitionButton(n)); });
  }
  connect(controls_.button1, &QPushButton::clicked, this, [this] { form_->Button1Click(); });
  connect(controls_.button_ioclt, &QPushButton::clicked, this,
          [this] { form_->ButtonIOCLTClick(); });
  connect(controls_.button_log_file, &QPushButton::clicked, this,
          [this] { form_->ButtonLogFileClick(); });
  for (QToolButton* smart_button : {controls_.speed_button1, controls_.speed_button2}) {
    connect(smart_button, &QToolButton::clicked, this, [this] { form_->SpeedButton1Click(); });
  }
  // The map is read when its page is first shown, then again with every change of drive.
  connect(controls_.page_control1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == static_cast<int>(PageId::kDiskMap) && !disk_map_opened_) {
      disk_map_opened_ = true;
      form_->ShowDiskMap();
      ShowDiskBar();
    }
  });
  connect(controls_.disk_map_table, &QTableWidget::currentCellChanged, this, [this](int row) {
    form_->DiskMapRowSelected(row);
    controls_.disk_bar->SelectPartition(row);
  });
  // A partition picked on the bar is picked in the table, which shows its details.
  connect(controls_.disk_bar, &DiskBarWidget::partitionActivated, this,
          [this](int row) { controls_.disk_map_table->setCurrentCell(row, 0); });
  connect(controls_.button_health, &QToolButton::clicked, this,
          [this] { form_->ButtonHealthClick(); });
  connect(controls_.button_exit, &QPushButton::clicked, this, &QWidget::close);
  connect(controls_.image1, &BannerImage::clicked, this,
          [this] { services_.open_url(QUrl(QString::fromUtf8(build_info::kDonationAddress))); });
}

void MainWindow::ShowDiskHint() {
  const std::string hint = DiskHint(form_->Disk(), form_->Sector(0));
  controls_.disk_hint->setText(QString::fromStdString(hint));
  controls_.disk_hint->setVisible(!hint.empty());
}

void MainWindow::ShowDiskBar() {
  const std::optional<DiskMap>& map = form_->CurrentDiskMap();
  controls_.disk_bar->SetMap(map ? &*map : nullptr);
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
