#pragma once

#include <cstdint>
#include <stdexcept>

#include "diskio/sector_buffer.h"
#include "layout/drive_layout.h"

namespace bootlens {

// An extended chain that would need more than the record's 255 counted entries (more than 62
// extended boot records, as a chain that links back to itself does).
class DriveLayoutChainTooLong : public std::length_error {
 public:
  using std::length_error::length_error;
};

// The drive layout rebuilt from raw sectors: the four primary entries of `mbr` (the copy in
// memory, not read again), then for every primary entry of type 05h or 0Fh the chain of its
// extended boot records, read from drive `drive_number`, four record entries per boot record.
// A boot record that cannot be read ends its chain. Throws DriveLayoutChainTooLong when the
// entry count would pass 255.
TDriveLayoutInformation BuildDriveLayoutFromSectors(int32_t drive_number, const SectorBuffer& mbr);

}  // namespace bootlens
