// SPDX-License-Identifier: Apache-2.0
#include "app/qt/qt_main_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "app/health_view_model.h"
#include "app/qt/qt_colours.h"
#include "health/health_lines.h"

namespace bootlens {
namespace {

// Partitions are numbered from 1. A number outside the array makes at() throw; 0 does too, because
// 0 - 1 wraps to the largest size_t.
QToolButton* PartitionButton(const MainControls& controls, int partition) {
  return controls.partition_buttons.at(static_cast<size_t>(partition - 1));
}

}  // namespace

QtMainView::QtMainView(QWidget& window, const MainControls& controls,
                       MessagePresenter present_message, std::function<void(PageId)> build_page)
    : window_(window),
      controls_(controls),
      present_message_(std::move(present_message)),
      build_page_(std::move(build_page)) {
  // Every pane exists from the start, with or without a widget, so commands can write to pages not
  // yet built. The loop ends at kDiskMapFindings: an id declared after it would get no pane here,
  // and panes_.at() would throw for it.
  for (int id = 0; id <= static_cast<int>(PaneId::kDiskMapFindings); ++id)
    panes_.try_emplace(static_cast<PaneId>(id));

  // The colours and texts the panes have before any command ran.
  for (auto& [id, pane] : panes_)
    pane_colours_[id] = {colours::kWhite, colours::kBlack};
  pane_colours_[PaneId::kResult1].background = Colour::TooltipBackground();
  pane_colours_[PaneId::kResult2].background = Colour::TooltipBackground();
  // Follows the colour setup because it paints the panes of the main page from pane_colours_.
  ControlsBuilt();
  for (int n = 1; n <= 4; ++n)
    SetPartitionButtonColour(n, Colour::ButtonFace());
  panes_.at(PaneId::kSmart).Append("MemoSmart");
}

// Hands the state stored for unbuilt pages to controls that now exist: pane colours and lines,
// label texts and the chosen MBR tab. It runs after each page is built and may be repeated, since
// whatever was handed over before is skipped or already removed.
void QtMainView::ControlsBuilt() {
  for (const auto& [id, edit] : controls_.panes) {
    PlainTextPane& pane = panes_.at(id);
    // Attaching the same widget again would rewrite its whole text and lose the reader's place.
    if (pane.Widget() == edit)
      continue;
    PaintPane(id);
    pane.Attach(edit);
  }
  for (auto text = label_texts_.begin(); text != label_texts_.end();) {
    if (controls_.labels.contains(text->first)) {
      // The label is known to exist here, so SetLabelText writes to the widget and does not touch
      // label_texts_ during the loop.
      SetLabelText(text->first, text->second);
      text = label_texts_.erase(text);
    } else {
      ++text;
    }
  }
  if (pending_mbr_page_ && controls_.page_control2 != nullptr) {
    controls_.page_control2->setCurrentIndex(static_cast<int>(*pending_mbr_page_));
    // Forgotten once applied, so that building another page later does not undo a tab the user has
    // picked since.
    pending_mbr_page_.reset();
  }
}

// Needs the pane's widget to be in the controls, as at() throws otherwise.
void QtMainView::PaintPane(PaneId id) {
  QPlainTextEdit* edit = controls_.panes.at(id);
  const PaneColours& colours = pane_colours_.at(id);
  SetPaletteColour(edit, QPalette::Base, ToQColor(colours.background, window_.palette()));
  SetPaletteColour(edit, QPalette::Text, ToQColor(colours.font, window_.palette()));
}

void QtMainView::SetPaneBackground(PaneId id, Colour colour) {
  // Remembered even without a widget; PaintPane applies it when the page is built.
  pane_colours_.at(id).background = colour;
  if (controls_.panes.contains(id))
    SetPaletteColour(controls_.panes.at(id), QPalette::Base, ToQColor(colour, window_.palette()));
}

void QtMainView::SetPaneFontColour(PaneId id, Colour colour) {
  pane_colours_.at(id).font = colour;
  if (controls_.panes.contains(id))
    SetPaletteColour(controls_.panes.at(id), QPalette::Text, ToQColor(colour, window_.palette()));
}

void QtMainView::SetLabelText(LabelId id, const std::string& text) {
  const auto label = controls_.labels.find(id);
  if (label == controls_.labels.end()) {
    // Only the latest text is kept, and ControlsBuilt applies it when the label appears.
    label_texts_[id] = text;
    return;
  }
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  label->second->setText(shown);
  label->second->setToolTip(shown);
}

std::string QtMainView::LabelText(LabelId id) const {
  // The boot record's caption is the one label off the main page; its page knows the caption
  // it starts with.
  if (!controls_.labels.contains(id))
    build_page_(PageId::kPartitionBootRecord);
  // Building the page also ran ControlsBuilt, so a text stored earlier is already in the label
  // when it is read.
  return controls_.labels.at(id)->text().toStdString();
}

void QtMainView::SetPartitionButtonColour(int partition, Colour colour) {
  QToolButton* button = PartitionButton(controls_, partition);
  const QColor face = ToQColor(colour, window_.palette());
  // Face and caption are changed on one copy of the palette and set together, so the two always
  // match.
  QPalette palette = button->palette();
  palette.setColor(QPalette::Button, face);
  // The caption stays legible on the dark blue of the selected partition.
  palette.setColor(QPalette::ButtonText, colour.role == Colour::Role::kButtonFace
                                             ? window_.palette().color(QPalette::ButtonText)
                                             : ReadableTextOn(face));
  button->setPalette(palette);
}

void QtMainView::SetPartitionButtonVisible(int partition, bool visible) {
  PartitionButton(controls_, partition)->setVisible(visible);
}

void QtMainView::SetMessagesPanelVisible(bool visible) {
  controls_.panel_messages->setVisible(visible);
  if (visible)
    controls_.panel_messages->raise();
}

bool QtMainView::MessagesPanelVisible() const {
  // isHidden tells whether the panel itself was hidden, so the answer stays right while its page
  // or the window is not on screen.
  return !controls_.panel_messages->isHidden();
}

void QtMainView::ShowMessage(const std::string& text) {
  present_message_(&window_, MessageBoxText(text));
}

void QtMainView::BeginUpdate() {
  // Brackets may nest: the depth goes 1, 2, 1, 0 for two of them, and only the outermost switches
  // painting off and on. Each BeginUpdate needs its EndUpdate, or the window stays unpainted.
  if (update_depth_++ == 0)
    window_.setUpdatesEnabled(false);
}

void QtMainView::EndUpdate() {
  if (--update_depth_ == 0) {
    // The panes are filled while painting is still off, so all the new lines appear in one
    // repaint.
    for (auto& [id, pane] : panes_)
      pane.Flush();
    window_.setUpdatesEnabled(true);
  }
}

int QtMainView::DriveNumber() const {
  return controls_.spin_edit1->value();
}

void QtMainView::SetDriveNumber(int value) {
  // A value set by a command is no user's choice: it must not run the drive selection again.
  const QSignalBlocker blocker(controls_.spin_edit1);
  // The spin box limits the value to its range, so DriveNumber() may return a different number
  // from the one passed in.
  controls_.spin_edit1->setValue(value);
}

void QtMainView::ActivatePage(PageId page) {
  // If this changes the tab, the window's currentChanged handler builds the page when it is first
  // opened.
  controls_.page_control1->setCurrentIndex(static_cast<int>(page));
}

void QtMainView::ActivateMbrPage(MbrPageId page) {
  if (controls_.page_control2 == nullptr) {
    pending_mbr_page_ = page;
    return;
  }
  controls_.page_control2->setCurrentIndex(static_cast<int>(page));
}

std::string QtMainView::Comment() const {
  return controls_.edit_comment->text().toStdString();
}

void QtMainView::SetDiskMapTable(const std::vector<std::string>& titles,
                                 const std::vector<std::vector<std::string>>& rows) {
  // Until this page is built there is no table to fill.
  build_page_(PageId::kDiskMap);
  QTableWidget* table = controls_.disk_map_table;
  // Filling the table must not report row changes: the command selects the row itself.
  const QSignalBlocker blocker(table);
  table->clear();
  table->setColumnCount(static_cast<int>(titles.size()));
  table->setRowCount(static_cast<int>(rows.size()));
  QStringList headers;
  for (const auto& title : titles)
    headers << QString::fromStdString(title);
  // Labels are set after the column count, since those beyond the last column would be ignored.
  table->setHorizontalHeaderLabels(headers);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const QString text =
          QString::fromUtf8(rows[r][c].data(), static_cast<qsizetype>(rows[r][c].size()));
      auto* item = new QTableWidgetItem(text);
      item->setToolTip(text);
      // The table takes ownership of the item, and clear() deletes it at the next filling.
      table->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  // Numbers keep their width; the columns of words share what is left and end in "..." where
  // they must (the whole text is in the tooltip), so that the table never scrolls sideways.
  QHeaderView* header = table->horizontalHeader();
  for (size_t c = 0; c < titles.size(); ++c) {
    // The columns are recognised by their exact titles, so a title reworded where the table is
    // made would fall back to the width of its contents.
    const bool words = titles[c] == "Type" || titles[c] == "Type name" || titles[c] == "Name" ||
                       titles[c] == "File system";
    header->setSectionResizeMode(static_cast<int>(c),
                                 words ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
  table->setTextElideMode(Qt::ElideRight);
  if (!rows.empty())
    table->selectRow(0);
}

void QtMainView::ShowHealth(const HealthReport& report) {
  build_page_(PageId::kSmartReport);
  // The tab is found as the parent of the health button, so no index is needed, but the button
  // must stay a direct child of that tab page.
  controls_.page_control_smart->setCurrentWidget(controls_.button_health->parentWidget());

  QLabel* verdict = controls_.label_health_verdict;
  verdict->setText(QString::fromStdString(VerdictCaption(report)));
  const QColor band = ToQColor(VerdictColour(report.verdict), window_.palette());
  SetPaletteColour(verdict, QPalette::Window, band);
  // The text colour is chosen from the band just set, so the verdict stays legible on every
  // verdict colour.
  SetPaletteColour(verdict, QPalette::WindowText, ReadableTextOn(band));

  QStringList lines;
  for (const auto& line : HealthSummaryLines(report))
    lines.push_back(QString::fromStdString(line));
  controls_.memo_health->setPlainText(lines.join(QLatin1Char('\n')));

  const HealthTable table = BuildHealthTable(report);
  QTableWidget* grid = controls_.grid_health;
  grid->clear();
  grid->setColumnCount(static_cast<int>(table.titles.size()));
  grid->setRowCount(static_cast<int>(table.rows.size()));
  QStringList titles;
  for (const auto& title : table.titles)
    titles.push_back(QString::fromStdString(title));
  grid->setHorizontalHeaderLabels(titles);
  // Alerted rows use the colour of a failed verdict, whatever the verdict of this report is.
  const QColor alert = ToQColor(VerdictColour(HealthVerdict::kFailed), window_.palette());
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t col = 0; col < table.rows[r].size(); ++col) {
      auto* item = new QTableWidgetItem(QString::fromStdString(table.rows[r][col]));
      // `alerted` runs parallel to `rows` and needs an entry for each; every cell of a marked row
      // is coloured.
      if (table.alerted[r])
        item->setBackground(alert);
      grid->setItem(static_cast<int>(r), static_cast<int>(col), item);
    }
  }
  // Done last because the widths are measured from the cells and titles just filled in.
  grid->resizeColumnsToContents();
}

}  // namespace bootlens
