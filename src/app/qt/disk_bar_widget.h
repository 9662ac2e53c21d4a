// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>
#include <optional>

#include "app/disk_bar_layout.h"
#include "diskmap/disk_map.h"

namespace bootlens {

// The drawn disk above the Disk Map page's table: LayoutDiskBar's boxes painted with their
// legend. Hovering shows a box's extent, type and file system; a click or Enter on a partition
// asks for its table row; Left and Right move between partitions.
class DiskBarWidget : public QWidget {
  Q_OBJECT

 public:
  explicit DiskBarWidget(QWidget* parent = nullptr);

  // Draws `map` from now on; nullptr draws nothing.
  void SetMap(const DiskMap* map);
  // Marks the partition of that index in the map (its table row) as selected.
  void SelectPartition(int index);
  int SelectedPartition() const { return selected_; }

  // The boxes as drawn at the widget's width.
  const DiskBar& Bar();
  // Where box `index` is drawn.
  QRect BoxRect(size_t index) const;

  QSize sizeHint() const override;

 signals:
  void partitionActivated(int index);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int BoxUnder(const QPoint& point);
  void Select(int index, bool activate);

  std::optional<DiskMap> map_;
  DiskBar bar_;
  int laid_out_width_ = -1;
  int selected_ = -1;
};

}  // namespace bootlens
