#pragma once

#include <array>
#include <cstdint>

#include "diskio/device_channel.h"

namespace bootlens {

// The only ATA commands the project sends.
enum class AtaCommand { kSmartEnableOperations, kIdentifyDevice };

using Cdb16 = std::array<uint8_t, 16>;
using Cdb6 = std::array<uint8_t, 6>;

// ATA PASS-THROUGH (16), opcode 85h of the SCSI/ATA translation, carrying `command`.
// S.M.A.R.T. ENABLE OPERATIONS goes as a non-data command, IDENTIFY DEVICE as PIO data-in
// of one 512-byte block.
Cdb16 AtaPassThrough16Cdb(AtaCommand command);

// SCSI INQUIRY with an allocation length of 192 bytes: standard data, or the unit serial
// number page (EVPD set, page 80h).
Cdb6 InquiryCdb(InquiryPage page);

}  // namespace bootlens
