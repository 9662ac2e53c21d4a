// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/scsi_sense.h"

#include <algorithm>

namespace bootlens {
namespace {

constexpr uint8_t kAtaStatusReturnDescriptor = 0x09;
constexpr size_t kAtaStatusReturnLength = 14;  // descriptor header (2) + additional length 0Ch

// Descriptor format: header of 8 bytes, then descriptors of (2 + additional length) bytes.
SenseFacts ParseDescriptorSense(std::span<const uint8_t> sense) {
  SenseFacts facts;
  if (sense.size() < 8)
    return facts;
  facts.present = true;
  facts.key = sense[1] & 0x0F;
  const size_t end = std::min(sense.size(), size_t{8} + sense[7]);
  for (size_t at = 8; at + 2 <= end;) {
    const size_t length = size_t{2} + sense[at + 1];
    if (sense[at] == kAtaStatusReturnDescriptor && length >= kAtaStatusReturnLength &&
        at + kAtaStatusReturnLength <= end) {
      // Byte 2 bit 0: EXTEND; then count and LBA as pairs of previous and current contents.
      facts.ata_registers = AtaRegisters{.status = sense[at + 13],
                                         .error = sense[at + 3],
                                         .device = sense[at + 12],
                                         .count = sense[at + 5],
                                         .lba_low = sense[at + 7],
                                         .lba_mid = sense[at + 9],
                                         .lba_high = sense[at + 11],
                                         .extended = (sense[at + 2] & 0x01) != 0,
                                         .lba_low_previous = sense[at + 6],
                                         .lba_mid_previous = sense[at + 8],
                                         .lba_high_previous = sense[at + 10]};
      break;
    }
    at += length;
  }
  return facts;
}

// Fixed format: sense key in byte 2. Only with ASC/ASCQ 00h/1Dh (ATA pass-through
// information available) do the INFORMATION field (bytes 3..6: error, status, device, count)
// and the COMMAND-SPECIFIC INFORMATION field (byte 8: EXTEND in bit 7, LBA UPPER NON-ZERO in
// bit 5; bytes 9..11: LBA low, mid, high) hold ATA registers; any other sense keeps unrelated
// values there.
SenseFacts ParseFixedSense(std::span<const uint8_t> sense) {
  constexpr uint8_t kAscAtaInformation = 0x00;
  constexpr uint8_t kAscqAtaInformation = 0x1D;
  SenseFacts facts;
  if (sense.size() < 7)
    return facts;
  facts.present = true;
  facts.key = sense[2] & 0x0F;
  if (sense.size() >= 14 && sense[12] == kAscAtaInformation && sense[13] == kAscqAtaInformation) {
    const bool extended = (sense[8] & 0x80) != 0;
    facts.ata_registers = AtaRegisters{.status = sense[4],
                                       .error = sense[3],
                                       .device = sense[5],
                                       .count = sense[6],
                                       .lba_low = sense[9],
                                       .lba_mid = sense[10],
                                       .lba_high = sense[11],
                                       .extended = extended,
                                       .upper_lba_unknown = extended && (sense[8] & 0x20) != 0};
  }
  return facts;
}

}  // namespace

SenseFacts ParseSense(std::span<const uint8_t> sense) {
  if (sense.empty())
    return {};
  switch (sense[0] & 0x7F) {
    case 0x70:
    case 0x71:
      return ParseFixedSense(sense);
    case 0x72:
    case 0x73:
      return ParseDescriptorSense(sense);
    default:
      return {};
  }
}

}  // namespace bootlens
