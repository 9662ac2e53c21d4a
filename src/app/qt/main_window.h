// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "app/main_form.h"
#include "app/qt/main_controls.h"
#include "app/qt/message_box.h"
#include "scan/scan_result.h"

namespace bootlens {

class FilesPage;
class QtMainView;

// What the window hands to the desktop. Tests and the screenshot run replace them so that
// nothing modal opens and no browser starts.
struct WindowServices {
  MessagePresenter present_message = ShowModalMessageBox;
  UrlOpener open_url = OpenWithDesktop;
};

// The main window `MainForm`: its controls and their event bindings. Creating it runs the
// window's creation handler, which analyses the spin edit's drive (0) at once; every command
// is MainForm's, reached through QtMainView.
// Only the Main Page is built at the start; every other page is built the first time it is
// opened, and shows then what the commands wrote to its panes meanwhile.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 900;
  static constexpr int kClientHeight = 676;

  explicit MainWindow(WindowServices services = {});
  ~MainWindow() override;

  MainForm& Form() { return *form_; }
  MainView& View();
  const MainControls& Controls() const { return controls_; }

  // Builds the page now if it is not built yet, without opening it.
  void BuildPage(PageId page);
  void BuildEveryPage();
  bool PageBuilt(PageId page) const { return built_[static_cast<size_t>(page)]; }
  // The Files page, built now if it was not.
  FilesPage* Files();
  // Opens the Files page on the volume that starts at `start` ("Show files" of a find).
  void ShowFiles(uint64_t start);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr size_t kPageCount = static_cast<size_t>(PageId::kAbout) + 1;

  void BuildControls();
  QWidget* MakePageContents(PageId page);
  void BindEvents();
  void BindPageEvents(PageId page);
  // Tab goes through the shown page's controls before it reaches Exit, whenever the page was
  // built.
  void KeepExitLastInTabOrder();
  // Moves the focus into a page just built when the page control left it on the page's
  // still empty frame, as it does for a page that existed.
  void FocusFirstControl(QWidget* page);
  // The drawn disk of the map the Disk Map page shows.
  void ShowDiskBar();
  // The lines above the pages about the disk: its rescue map, its unreadable sectors, its GPT.
  void ShowDiskHint();
  // The finds of the last search when it searched the drive shown now.
  std::vector<ScanFind> SearchFinds() const;

  WindowServices services_;
  MainControls controls_;
  std::unique_ptr<QtMainView> view_;
  std::unique_ptr<MainForm> form_;
  // The tab of each page; a page not yet built leaves its tab empty.
  std::array<QWidget*, kPageCount> frames_{};
  std::array<bool, kPageCount> built_{};
  FilesPage* files_page_ = nullptr;
  bool title_shown_ = false;
  bool disk_map_opened_ = false;
};

}  // namespace bootlens
