// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "devicecmd/device_channel.h"

namespace bootlens {

// The ATA commands of the S.M.A.R.T. report.
enum class AtaCommand { kSmartEnableOperations, kIdentifyDevice };

using Cdb16 = std::array<uint8_t, 16>;
using Cdb10 = std::array<uint8_t, 10>;
using Cdb6 = std::array<uint8_t, 6>;

// A command block of ATA PASS-THROUGH (16) or (12): the first `length` bytes count.
struct AtaCdb {
  std::array<uint8_t, 16> bytes{};
  size_t length = 0;

  std::span<const uint8_t> View() const { return std::span<const uint8_t>(bytes.data(), length); }
};

// ATA PASS-THROUGH (16), opcode 85h of the SCSI/ATA translation, carrying `command`.
// S.M.A.R.T. ENABLE OPERATIONS goes as a non-data command, IDENTIFY DEVICE as PIO data-in
// of one 512-byte block.
Cdb16 AtaPassThrough16Cdb(AtaCommand command);

// IDENTIFY DEVICE in the chosen wrapper: (16) opcode 85h or (12) opcode A1h.
AtaCdb IdentifyDeviceCdb(AtaPassThroughSize wrapper);

// A S.M.A.R.T. read (B0h) in the chosen wrapper: PIO data-in of one block, or for RETURN
// STATUS a non-data command with CK_COND set so that the registers come back even when it
// succeeds.
AtaCdb SmartReadCdb(const SmartReadRequest& request);

// READ NATIVE MAX ADDRESS (F8h) or its EXT form (27h, EXTEND set) in ATA PASS-THROUGH (16):
// non-data, CK_COND set so that the registers holding the address come back.
AtaCdb ReadNativeMaxAddressCdb(bool extended);

// SCSI INQUIRY with an allocation length of 192 bytes: standard data, or the unit serial
// number page (EVPD set, page 80h).
Cdb6 InquiryCdb(InquiryPage page);

// SCSI LOG SENSE (4Dh) of `page`, cumulative values, up to kLogPageBytes.
Cdb10 LogSenseCdb(uint8_t page);

}  // namespace bootlens
