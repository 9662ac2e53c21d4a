// SPDX-License-Identifier: Apache-2.0
#include "sectorview/sector_page.h"

#include <algorithm>
#include "diskio/system_error.h"

#include "sectorview/gpt_fields.h"
#include "sectorview/recognise_sector.h"
#include "text/number_format.h"

namespace bootlens {

// Reads one logical sector into a page and decodes it, and works out where ranges and addresses
// stand against the end of the disk. ReadSectorPage sizes the buffer to one logical sector, and on
// a read error returns before any decoding, with only the error filled in. The two range functions
// rely on the map's size and let every address through when that size is in error.
SectorPage ReadSectorPage(const DiskContext& disk, const DiskMap& map, uint64_t lba,
                          bool gpt_header_expected) {
  SectorPage page;
  page.lba = lba;
  page.bytes.resize(disk.logical_sector_size);
  const RawReadResult read = disk.ReadSectors(lba, page.bytes);
  if (read.error_number != 0) {
    // A sector not read shows its error, never the bytes that happened to arrive.
    page.bytes.clear();
    page.read_error = read.error_number;
    page.error_text = disk.location + ": sector " + Dec(lba) +
                      " could not be read: " + ErrnoText(read.error_number);
    return page;
  }
  page.structure = gpt_header_expected ? ExpectedGptHeaderFields({disk, map, lba}, page.bytes)
                                       : RecogniseSector({disk, map, lba}, page.bytes);
  return page;
}

uint64_t LastSectorOfRange(const DiskMap& map, uint64_t first, uint64_t count) {
  // Compared by subtraction so that the sum cannot wrap; a range running past 64 bits is capped at
  // the highest sector number. From 990, 20 sectors ask for 1009, which a disk of 1001 sectors
  // cuts to 1000.
  const uint64_t asked = count - 1 > UINT64_MAX - first ? UINT64_MAX : first + count - 1;
  if (map.size_error != 0 || map.sector_count == 0)
    return asked;
  return std::min(asked, map.sector_count - 1);
}

std::string SectorPastEndText(const DiskMap& map, uint64_t lba) {
  if (map.size_error != 0 || lba < map.sector_count)
    return {};
  // Handled apart because 0 - 1 would wrap to a huge last sector.
  if (map.sector_count == 0)
    return "sector " + Dec(lba) + " is past the end of the disk: it holds no whole sector";
  return "sector " + Dec(lba) + " is past the end of the disk: its last sector is " +
         Dec(map.sector_count - 1);
}

}  // namespace bootlens
