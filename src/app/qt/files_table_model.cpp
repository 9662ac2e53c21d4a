// SPDX-License-Identifier: Apache-2.0
#include "app/qt/files_table_model.h"

#include <QBrush>

#include "app/files_lines.h"
#include "app/qt/qt_text.h"
#include "files/file_entry_text.h"

namespace bootlens {

// Serves one directory listing to a Qt table view without copying it. Show keeps pointers to the
// caller's disk and entries and builds rows_, the listing indexes that pass the deleted filter;
// data then goes from row to entry through that list each time the view asks. Both pointers, and
// the entries' order, must stay valid until the next Show or Clear, since a repaint may come at
// any moment between.
FilesTableModel::FilesTableModel(QObject* parent) : QAbstractTableModel(parent) {
  for (const std::string& title : FilesColumnTitles())
    titles_ << ToQString(title);
}

void FilesTableModel::Show(const DiskContext& disk, const std::vector<FileEntry>& entries,
                           bool show_deleted) {
  beginResetModel();
  disk_ = &disk;
  entries_ = &entries;
  rows_.clear();
  // With three entries of which the second is deleted and show_deleted false, rows_ becomes 0, 2,
  // so row 1 stands for entry 2.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (show_deleted || !entries[i].deleted)
      rows_.push_back(i);
  }
  endResetModel();
}

void FilesTableModel::Clear() {
  beginResetModel();
  disk_ = nullptr;
  entries_ = nullptr;
  rows_.clear();
  endResetModel();
}

int FilesTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FilesTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant FilesTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || entries_ == nullptr || index.row() >= rowCount())
    return {};
  const size_t entry_index = rows_[static_cast<size_t>(index.row())];
  const FileEntry& entry = (*entries_)[entry_index];
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(FilesEntryCells(entry).at(static_cast<size_t>(index.column())));
    case Qt::ToolTipRole: {
      QString tip = index.column() == kNameColumn
                        ? ToQString(entry.path)
                        : ToQString(FilesEntryCells(entry).at(static_cast<size_t>(index.column())));
      // disk_ needs no check of its own, because Show and Clear set it together with entries_.
      if (const std::string damage = FileDamageText(*disk_, entry); !damage.empty())
        tip += QLatin1Char('\n') + ToQString(damage);
      return tip;
    }
    case Qt::TextAlignmentRole:
      if (index.column() == kSizeColumn)
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::ForegroundRole:
      // Deleted entries grey, damaged ones red: the damage is what a user must not miss.
      if (entry.Damaged())
        return QBrush(kFilesDamagedText);
      // Tested after damage, so an entry that is both deleted and damaged stays red.
      if (entry.deleted)
        return QBrush(kFilesDeletedText);
      return {};
    default:
      return {};
  }
}

QVariant FilesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < titles_.size())
    return titles_.at(section);
  // Row headers fall through to Qt's default, which numbers them from 1.
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace bootlens
