// SPDX-License-Identifier: Apache-2.0
#include "app/qt/disk_bar_widget.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "app/qt/qt_colours.h"
#include "app/qt/window_fonts.h"

namespace bootlens {
namespace {

// Paints a disk as one or two rows of boxes with a legend, and turns clicks and keys into the
// choice of a partition. SetMap() copies the map and discards the old layout; Bar() lays the boxes
// out again when it is next asked, or when the width has changed, so painting, hit tests and
// tooltips share the same boxes. BoxRect() reads that layout as it stands, so Bar() has to be
// called before it. Clicks and movement keys go through Select(), which marks the partition and
// emits partitionActivated().
constexpr int kRowHeight = 30;
constexpr int kRowGap = 3;
constexpr int kLegendHeight = 18;
constexpr int kEbrStripWidth = 3;
const QColor kFaultColour(200, 0, 0);
const QColor kSelectionColour(0, 70, 200);

// Row 0 starts at y 0 and row 1 at 30 + 3 = 33.
int RowTop(int row) {
  return row * (kRowHeight + kRowGap);
}

// One row of boxes, a second when an extended partition holds logicals, then the legend.
int HeightFor(bool logicals) {
  // One row needs 33 + 18 + 2 = 53 pixels, two rows 66 + 18 + 2 = 86.
  return RowTop(logicals ? 2 : 1) + kLegendHeight + 2;
}

// A negative index marks a box that stands for no partition, such as free space; it can be hovered
// over but not selected.
bool IsPartition(const BarBox& box) {
  return box.partition >= 0;
}

const QColor kUnknownHatchColour(110, 110, 110);
const QColor kLostEdgeColour(170, 90, 0);

// The pattern drawn over a box of `kind`: unexamined space is hatched, a lost volume dotted.
QBrush KindPattern(BarBoxKind kind) {
  switch (kind) {
    case BarBoxKind::kUnexamined:
      return {kUnknownHatchColour, Qt::DiagCrossPattern};
    case BarBoxKind::kLost:
      return {kLostEdgeColour, Qt::Dense7Pattern};
    default:
      break;
  }
  return Qt::NoBrush;
}

Qt::PenStyle KindPenStyle(BarBoxKind kind) {
  switch (kind) {
    case BarBoxKind::kFree:
      return Qt::DotLine;
    case BarBoxKind::kLost:
    case BarBoxKind::kUnexamined:
      return Qt::DashLine;
    default:
      break;
  }
  return Qt::SolidLine;
}

}  // namespace

DiskBarWidget::DiskBarWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DiskBar"));
  setAccessibleName(QStringLiteral("Disk bar: the partitions and free space of the disk"));
  // Focus by click as well as by Tab: keyPressEvent() gets nothing without it.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setFont(ControlFont(11));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(HeightFor(false));
}

QSize DiskBarWidget::sizeHint() const {
  return {600, height()};
}

void DiskBarWidget::SetMap(const DiskMap* map) {
  map_.reset();
  if (map != nullptr)
    map_ = *map;
  // No real width is -1, so the Bar() call below lays out the new map even at an unchanged width,
  // and the height then follows from its own has_logicals.
  laid_out_width_ = -1;
  // The old index counted partitions of the previous map.
  selected_ = -1;
  setFixedHeight(HeightFor(Bar().has_logicals));
  update();
}

const DiskBar& DiskBarWidget::Bar() {
  if (laid_out_width_ != width()) {
    // Without a map the bar is empty, and paintEvent() writes a sentence in its place.
    bar_ = map_ ? LayoutDiskBar(*map_, width() - 1) : DiskBar{};
    laid_out_width_ = width();
  }
  return bar_;
}

// `index` must be below the number of boxes; it is not checked. A box laid out with width 0 is
// still drawn one pixel wide.
QRect DiskBarWidget::BoxRect(size_t index) const {
  const BarBox& box = bar_.boxes[index];
  return {box.x, RowTop(box.row), std::max(box.width, 1), kRowHeight};
}

// Emits no signal, so a table that reacts to partitionActivated() can report its own selection
// here without starting a loop. An index that no box carries is stored all the same, and then
// nothing is marked.
void DiskBarWidget::SelectPartition(int index) {
  if (index == selected_)
    return;
  selected_ = index;
  // Brings the layout up to date, since the loop reads bar_ directly.
  Bar();
  for (const BarBox& box : bar_.boxes) {
    if (box.partition == index)
      setAccessibleDescription(QString::fromStdString(box.tooltip));
  }
  update();
}

void DiskBarWidget::Select(int index, bool activate) {
  SelectPartition(index);
  if (activate)
    emit partitionActivated(index);
}

// Gives -1 for the gap between the rows and for the legend: row 0 covers y 0 to 29, row 1 y 33 to
// 62, and row 1 is tried when there are logicals.
int DiskBarWidget::BoxUnder(const QPoint& point) {
  const DiskBar& bar = Bar();
  for (int row = 0; row < (bar.has_logicals ? 2 : 1); ++row) {
    if (point.y() >= RowTop(row) && point.y() < RowTop(row) + kRowHeight)
      return BoxAt(bar, row, point.x());
  }
  return -1;
}

bool DiskBarWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = BoxUnder(help->pos());
    if (index < 0) {
      // Takes away a tip left open by another box.
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    const BarBox& box = bar_.boxes[static_cast<size_t>(index)];
    const std::string text = box.fault.empty() ? box.tooltip : box.tooltip + "\n" + box.fault;
    // With the box's rectangle given, Qt hides the tip once the pointer leaves that box.
    QToolTip::showText(help->globalPos(), QString::fromStdString(text), this,
                       BoxRect(static_cast<size_t>(index)));
    return true;
  }
  return QWidget::event(event);
}

void DiskBarWidget::mousePressEvent(QMouseEvent* event) {
  const int index = BoxUnder(event->position().toPoint());
  // Clicking the partition already selected emits the signal again, as Select() does so whether or
  // not the selection changed.
  if (index >= 0 && IsPartition(bar_.boxes[static_cast<size_t>(index)]))
    Select(bar_.boxes[static_cast<size_t>(index)].partition, true);
  QWidget::mousePressEvent(event);
}

void DiskBarWidget::keyPressEvent(QKeyEvent* event) {
  // The partitions in the order they are drawn: the disk's row, then the logicals' row.
  std::vector<const BarBox*> order;
  for (const BarBox& box : Bar().boxes) {
    if (IsPartition(box))
      order.push_back(&box);
  }
  // The left edge decides, and the row breaks a tie: an extended partition at x 200 comes before
  // its first logical at x 200, and a primary at x 500 comes after both.
  std::stable_sort(order.begin(), order.end(), [](const BarBox* a, const BarBox* b) {
    return a->x != b->x ? a->x < b->x : a->row < b->row;
  });
  const auto current = std::find_if(order.begin(), order.end(),
                                    [this](const BarBox* b) { return b->partition == selected_; });
  // With nothing selected this is -1, so Right gives 0 and Left is raised to 0: either key starts
  // at the first partition.
  const ptrdiff_t at = current == order.end() ? -1 : current - order.begin();
  const auto count = static_cast<ptrdiff_t>(order.size());
  ptrdiff_t next = at;
  switch (event->key()) {
    case Qt::Key_Right:
      next = std::min(at + 1, count - 1);
      break;
    case Qt::Key_Left:
      next = std::max<ptrdiff_t>(at - 1, 0);
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = count - 1;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // With nothing selected the key is still used up, but no signal goes out.
      if (at >= 0)
        emit partitionActivated(selected_);
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // An empty list leaves Left and Home at 0 and Right and End at -1; both are stopped here before
  // `order` is indexed.
  if (count > 0 && next >= 0)
    Select(order[static_cast<size_t>(next)]->partition, true);
}

void DiskBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const DiskBar& bar = Bar();
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (bar.boxes.empty()) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No partitions to draw."));
    return;
  }
  bool any_fault = false;
  for (size_t i = 0; i < bar.boxes.size(); ++i) {
    const BarBox& box = bar.boxes[i];
    const QRect r = BoxRect(i);
    const QColor fill = ToQColor(box.colour, palette());
    // Later layers cover earlier ones: fill, kind pattern, strip, fault hatching, outline,
    // selection frame, then the label on top.
    painter.fillRect(r, fill);
    if (const QBrush pattern = KindPattern(box.kind); pattern.style() != Qt::NoBrush)
      painter.fillRect(r, pattern);
    // A box of 6 pixels or less goes without the strip, which would hide most of it.
    if (box.kind == BarBoxKind::kPartition && box.row == 1 && r.width() > 2 * kEbrStripWidth)
      painter.fillRect(r.x(), r.y(), kEbrStripWidth, r.height(), QColor(90, 90, 90));
    if (!box.fault.empty()) {
      any_fault = true;
      painter.fillRect(r, QBrush(kFaultColour, Qt::BDiagPattern));
    }
    const QColor edge = box.kind == BarBoxKind::kLost ? kLostEdgeColour : QColor(60, 60, 60);
    QPen pen(box.fault.empty() ? edge : kFaultColour, box.fault.empty() ? 1 : 2,
             KindPenStyle(box.kind));
    painter.setPen(pen);
    // A one-pixel pen draws one pixel past the given width and height; the reduced rectangle keeps
    // the outline inside the box.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (box.partition >= 0 && box.partition == selected_) {
      painter.setPen(QPen(kSelectionColour, 3));
      // The three-pixel pen spreads one pixel to each side of its line, so the inset of 1 keeps
      // the frame from spilling onto the neighbours.
      painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
    // In 18 pixels or less the label would be cut to almost nothing.
    if (r.width() > 18 && box.kind != BarBoxKind::kStructure) {
      painter.setPen(ReadableTextOn(fill));
      const QRect text_area = r.adjusted(box.row == 1 ? kEbrStripWidth + 2 : 3, 0, -3, 0);
      const QString text = painter.fontMetrics().elidedText(QString::fromStdString(box.label),
                                                            Qt::ElideRight, text_area.width());
      painter.drawText(text_area, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // The legend: one swatch a colour in use, and the fault hatching when a fault is drawn.
  int x = 2;
  const int y = RowTop(bar.has_logicals ? 2 : 1) + 2;
  // Draws at the shared `x` and then moves it on: a name 40 pixels wide takes 16 + 40 + 12 = 68,
  // so the order of the calls is the order on screen.
  auto swatch = [&](const QBrush& brush, const QColor& border, const QString& name,
                    const QBrush& pattern = Qt::NoBrush) {
    painter.fillRect(x, y + 3, 12, 10, brush);
    if (pattern.style() != Qt::NoBrush)
      painter.fillRect(x, y + 3, 12, 10, pattern);
    painter.setPen(border);
    painter.drawRect(x, y + 3, 11, 9);
    painter.setPen(palette().color(QPalette::WindowText));
    const int text_width = painter.fontMetrics().horizontalAdvance(name);
    painter.drawText(x + 16, y + 12, name);
    x += 16 + text_width + 12;
  };
  for (const BarLegendEntry& entry : bar.legend)
    swatch(ToQColor(entry.colour, palette()), QColor(60, 60, 60),
           QString::fromStdString(entry.name), KindPattern(entry.kind));
  if (any_fault)
    swatch(QBrush(kFaultColour, Qt::BDiagPattern), kFaultColour, QStringLiteral("fault"));
}

}  // namespace bootlens
