#pragma once

#include <QWidget>
#include <memory>

#include "app/main_form.h"
#include "app/qt/main_controls.h"
#include "app/qt/message_box.h"

namespace bootlens {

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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BindEvents();
  // The drawn disk of the map the Disk Map page shows.
  void ShowDiskBar();
  // The lines above the pages about the disk: its rescue map, its unreadable sectors, its GPT.
  void ShowDiskHint();

  WindowServices services_;
  MainControls controls_;
  std::unique_ptr<QtMainView> view_;
  std::unique_ptr<MainForm> form_;
  bool title_shown_ = false;
  bool disk_map_opened_ = false;
};

}  // namespace bootlens
