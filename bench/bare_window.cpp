// The floor for the window's start-up: a bare Qt window with the same pages and text panes as
// Bootlens, each pane given as many lines in one piece, rendered into a PNG the way
// `bootlens --screenshot` is, with no disk read and no analysis.
// Usage: bare_window FILE.png
#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* Pane(int lines) {
  auto* pane = new QPlainTextEdit;
  pane->setReadOnly(true);
  pane->setFont(QFont(QStringLiteral("Courier New"), 9));
  QStringList text;
  for (int i = 0; i < lines; ++i)
    text << QStringLiteral("%1 - 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ").arg(i * 16, 3, 16);
  pane->setPlainText(text.join(QLatin1Char('\n')));
  return pane;
}

QWidget* MainPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("Select Drive :")), 0, 0);
  grid->addWidget(new QSpinBox, 0, 1);
  grid->addWidget(Pane(10), 1, 0);
  grid->addWidget(Pane(30), 1, 1);
  for (int n = 0; n < 4; ++n) {
    grid->addWidget(new QPushButton(QStringLiteral("Partition %1").arg(n + 1)), 2, n);
    grid->addWidget(Pane(11), 3, n);
  }
  grid->addWidget(Pane(8), 4, 0, 1, 4);  // the messages panel
  return page;
}

QWidget* TwoPanes(int left, int right) {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(Pane(left), 0, 0);
  grid->addWidget(Pane(right), 0, 1);
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2)
    return 2;
  QWidget window;
  window.setFixedSize(900, 680);
  auto* box = new QVBoxLayout(&window);
  auto* pages = new QTabWidget;
  pages->addTab(MainPage(), QStringLiteral("Main Page"));
  auto* mbr = new QTabWidget;
  mbr->addTab(TwoPanes(32, 32), QStringLiteral("MBR"));
  mbr->addTab(TwoPanes(34, 34), QStringLiteral("Partition Table Content"));
  pages->addTab(mbr, QStringLiteral("Master Boot Record"));
  pages->addTab(TwoPanes(32, 32), QStringLiteral("Partition Boot Record"));
  pages->addTab(TwoPanes(32, 0), QStringLiteral("SmartReport"));
  pages->addTab(new QLabel(QStringLiteral("About")), QStringLiteral("About"));
  box->addWidget(pages);
  box->addWidget(new QPushButton(QStringLiteral("Exit")));
  window.show();
  QApplication::processEvents();
  return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
