// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <cstddef>
#include <vector>

#include "diskio/disk_context.h"
#include "files/file_records.h"

namespace bootlens {

// Deleted entries are grey, damaged ones red, in the table, the tree and the copy's summary.
inline const QColor kFilesDeletedText{128, 128, 128};
inline const QColor kFilesDamagedText{200, 0, 0};

// The Files page's table: the entries of one listed directory, the deleted ones left out on
// request. Cells are made when the view asks for them, so a folder of a hundred thousand
// entries costs an index per row, not an item per cell. The entries and the disk belong to the
// page, which clears the model before it lets go of them.
class FilesTableModel : public QAbstractTableModel {
 public:
  // The columns, in the order of FilesColumnTitles().
  enum Column { kNameColumn, kSizeColumn, kModifiedColumn, kKindColumn, kFlagsColumn };

  explicit FilesTableModel(QObject* parent = nullptr);

  void Show(const DiskContext& disk, const std::vector<FileEntry>& entries, bool show_deleted);
  void Clear();
  // The listing's index of the entry in `row`.
  size_t EntryIndex(int row) const { return rows_.at(static_cast<size_t>(row)); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const DiskContext* disk_ = nullptr;
  const std::vector<FileEntry>* entries_ = nullptr;
  std::vector<size_t> rows_;  // the listing's index of each row's entry
  QStringList titles_;
};

}  // namespace bootlens
