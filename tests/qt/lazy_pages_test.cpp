// SPDX-License-Identifier: Apache-2.0
// The window builds only its Main Page at the start and every other page when it is first
// opened; what the commands wrote to a page's panes and captions before must show on it then.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <optional>

#include "diskio/drive_catalogue.h"
#include "test_support.h"
#include "window_test_support.h"

namespace bootlens {
namespace {

struct PageControl {
  PageId page;
  const char* control;  // a control only that page holds
};

const PageControl kPagesOffTheStart[] = {
    {PageId::kMasterBootRecord, "MemoMBRhex"},
    {PageId::kPartitionBootRecord, "MemoPBRhex"},
    {PageId::kSmartReport, "MemoSmart"},
    {PageId::kDiskMap, "TableDiskMap"},
    {PageId::kSectors, "ButtonNextSector"},
    {PageId::kSearch, "ButtonSearch"},
    {PageId::kFiles, "TreeFiles"},
    {PageId::kBoot, "LabelBootVerdict"},
    {PageId::kAbout, "Image1"},
};

QWidget* Find(const QWidget& window, const char* name) {
  // Not test::Control, which builds every page first.
  return window.findChild<QWidget*>(QString::fromLatin1(name));
}

// The control Shift+Tab reaches from `widget`.
QWidget* PreviousFocusable(QWidget* widget) {
  for (QWidget* previous = widget->previousInFocusChain(); previous != widget;
       previous = previous->previousInFocusChain()) {
    if ((previous->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && previous->isVisible() &&
        previous->isEnabled())
      return previous;
  }
  return nullptr;
}

bool HoldsFocusableControl(const QWidget& page) {
  for (const QWidget* child : page.findChildren<QWidget*>()) {
    if ((child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && child->isVisible() &&
        child->isEnabled())
      return true;
  }
  return false;
}

void ClickPartition(const MainWindow& window, int partition) {
  window.findChild<QToolButton*>(QStringLiteral("ButtonPart%1").arg(partition))->click();
}

}  // namespace

class LazyPagesTest : public QObject {
  Q_OBJECT

 private:
  std::optional<ScopedActiveCatalogue> catalogue_;
  test::RecordedServices recorded_;

 private slots:
  void init() { catalogue_.emplace(DriveCatalogue::FromPaths({test::SampleImagePath()})); }
  void cleanup() { catalogue_.reset(); }

  void onlyTheMainPageIsBuiltAtTheStart() {
    MainWindow window(recorded_.Services());
    window.show();
    QVERIFY(window.PageBuilt(PageId::kMain));
    QVERIFY(Find(window, "MemoResult1") != nullptr);
    QVERIFY(Find(window, "TabSheet1")->isAncestorOf(PreviousFocusable(Find(window, "ButtonExit"))));
    for (const auto& [page, control] : kPagesOffTheStart) {
      QVERIFY2(!window.PageBuilt(page), control);
      QVERIFY2(Find(window, control) == nullptr, control);
    }
  }

  void openingATabBuildsAndShowsItsPage() {
    MainWindow window(recorded_.Services());
    window.show();
    auto* tabs = static_cast<QTabWidget*>(Find(window, "PageControl1"));
    for (const auto& [page, control] : kPagesOffTheStart) {
      tabs->setCurrentIndex(static_cast<int>(page));
      QVERIFY2(window.PageBuilt(page), control);
      QWidget* built = Find(window, control);
      QVERIFY2(built != nullptr, control);
      QVERIFY2(built->isVisible(), control);
      // Tab goes through the page's controls before it reaches Exit, as for the Main Page.
      if (HoldsFocusableControl(*tabs->currentWidget())) {
        QWidget* before_exit = PreviousFocusable(Find(window, "ButtonExit"));
        QVERIFY2(tabs->currentWidget()->isAncestorOf(before_exit), control);
      }
    }
  }

  // One window is built whole before a partition button is clicked, the other builds its
  // pages after: every pane and caption must end up the same, lines, colours and visibility.
  void pagesBuiltLaterShowWhatTheCommandsWrote() {
    MainWindow built_first(recorded_.Services());
    built_first.BuildEveryPage();
    ClickPartition(built_first, 1);

    MainWindow built_later(recorded_.Services());
    ClickPartition(built_later, 1);
    QVERIFY(!built_later.PageBuilt(PageId::kPartitionBootRecord));
    QVERIFY(built_later.View().Pane(PaneId::kPBRhex).Count() > 0);
    built_later.BuildEveryPage();

    const auto panes = built_first.findChildren<QPlainTextEdit*>();
    QVERIFY(panes.size() > 10);
    for (const QPlainTextEdit* pane : panes) {
      const QByteArray name_bytes = pane->objectName().toLatin1();
      const char* name = name_bytes.constData();
      const auto* later = built_later.findChild<QPlainTextEdit*>(pane->objectName());
      QVERIFY2(later != nullptr, name);
      QCOMPARE(test::PaneLines(built_later, name), test::PaneLines(built_first, name));
      QCOMPARE(later->palette().color(QPalette::Base), pane->palette().color(QPalette::Base));
      QCOMPARE(later->palette().color(QPalette::Text), pane->palette().color(QPalette::Text));
      QCOMPARE(later->isHidden(), pane->isHidden());
    }
    for (const QLabel* label : built_first.findChildren<QLabel*>()) {
      if (label->objectName().isEmpty())
        continue;
      const auto* later = built_later.findChild<QLabel*>(label->objectName());
      QVERIFY2(later != nullptr, qPrintable(label->objectName()));
      QCOMPARE(later->text(), label->text());
    }
    QCOMPARE(test::Control<QLabel>(built_later, "Label1")->text(),
             QStringLiteral("Boot Record of Partition 1"));
    QCOMPARE(test::Control<QTabWidget>(built_later, "PageControl2")->currentIndex(),
             test::Control<QTabWidget>(built_first, "PageControl2")->currentIndex());
  }
};

}  // namespace bootlens

QTEST_MAIN(bootlens::LazyPagesTest)
#include "lazy_pages_test.moc"
