// SPDX-License-Identifier: Apache-2.0
#include "app/sector_browser.h"

#include "diskio/drive_catalogue.h"
#include "diskmap/build_disk_map.h"
#include "sectorview/lba_expression.h"

namespace bootlens {

// Moves a view through the sectors of one drive. OpenDrive comes first, as it fills the disk, map
// and bookmarks that the other commands use; without an open disk those commands leave the view
// alone. Each move ends in Show, which records the position, reads the sector and hands the view a
// finished screen.
void SectorBrowser::OpenDrive(int drive_number) {
  disk_ = ActiveCatalogue().OpenContext(drive_number);
  bookmarks_.clear();
  map_ = disk_ ? BuildDiskMap(*disk_) : DiskMap{};
  std::vector<std::string> items;
  for (SectorBookmark& mark : SectorBookmarks(map_)) {
    items.push_back(BookmarkText(mark));
    bookmarks_.push_back(std::move(mark));
  }
  view_.ShowBookmarks(items);
  view_.ShowAddressError("");
  if (!disk_) {
    SectorScreen screen;
    screen.heading = "No drive " + std::to_string(drive_number) + ".";
    view_.ShowSector(screen);
    return;
  }
  Show(0);
}

bool SectorBrowser::GoTo(const std::string& text) {
  if (!disk_) {
    address_error_ = "no drive to read";
    return false;
  }
  const LbaChoice choice = ParseLba(text, map_);
  // An empty text means the address is good; an address past the end is refused before anything
  // moves.
  address_error_ = choice.lba ? SectorPastEndText(map_, *choice.lba) : choice.error;
  view_.ShowAddressError(address_error_);
  if (!address_error_.empty())
    return false;
  Show(*choice.lba, choice.gpt_header_place);
  return true;
}

uint64_t SectorBrowser::LastSector() const {
  // Zero for an unknown or empty size keeps the subtraction from wrapping; 2048 sectors give 2047.
  return map_.sector_count > 0 ? map_.sector_count - 1 : 0;
}

void SectorBrowser::First() {
  if (disk_)
    Show(0);
}

void SectorBrowser::Previous() {
  if (disk_ && lba_ > 0)
    Show(lba_ - 1);
}

void SectorBrowser::Next() {
  // A disk of unknown size is browsed on until a read fails.
  if (disk_ && (lba_ < LastSector() || map_.size_error != 0))
    Show(lba_ + 1);
}

void SectorBrowser::Last() {
  if (disk_)
    Show(LastSector());
}

void SectorBrowser::GoToBookmark(size_t index) {
  if (disk_ && index < bookmarks_.size())
    Show(bookmarks_[index].lba);
}

// Callers check disk_ first, since it is dereferenced here.
void SectorBrowser::Show(uint64_t lba, bool gpt_header_expected) {
  lba_ = lba;
  const SectorPage page = ReadSectorPage(*disk_, map_, lba, gpt_header_expected);
  view_.ShowSector(MakeSectorScreen(page, disk_->logical_sector_size, map_.sector_count));
}

}  // namespace bootlens
