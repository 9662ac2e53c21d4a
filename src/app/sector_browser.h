// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sector_screen.h"
#include "diskio/disk_context.h"
#include "diskmap/disk_map.h"
#include "sectorview/sector_bookmarks.h"

namespace bootlens {

// What the Sectors page needs of its widgets; the browser never sees one.
class SectorBrowserView {
 public:
  virtual ~SectorBrowserView() = default;

  virtual void ShowSector(const SectorScreen& screen) = 0;
  virtual void ShowBookmarks(const std::vector<std::string>& items) = 0;
  // Why the go-to box's text names no sector; an empty text clears it.
  virtual void ShowAddressError(const std::string& text) = 0;
};

// The sector browser: one drive, the sector shown and the commands that move it.
class SectorBrowser {
 public:
  explicit SectorBrowser(SectorBrowserView& view) : view_(view) {}

  // Opens drive `drive_number` of the active catalogue, maps it for the names and bookmarks,
  // and shows sector 0.
  void OpenDrive(int drive_number);

  // Shows the sector the text names (ParseLba); false, with the reason shown, when it names
  // none of this disk. "gpt" and "backup-gpt" show their sector as a GPT header whatever it
  // holds, with the checks that fail.
  bool GoTo(const std::string& text);
  void First();
  void Previous();
  void Next();
  void Last();
  void GoToBookmark(size_t index);

  bool Opened() const { return disk_.has_value(); }
  // Why the last GoTo named no sector; empty after one that did.
  const std::string& AddressError() const { return address_error_; }
  uint64_t Lba() const { return lba_; }
  const std::vector<SectorBookmark>& Bookmarks() const { return bookmarks_; }

 private:
  // With `gpt_header_expected` the sector is shown as the GPT header that belongs there.
  void Show(uint64_t lba, bool gpt_header_expected = false);
  uint64_t LastSector() const;

  SectorBrowserView& view_;
  std::optional<DiskContext> disk_;
  DiskMap map_;
  std::vector<SectorBookmark> bookmarks_;
  uint64_t lba_ = 0;
  std::string address_error_;
};

}  // namespace bootlens
