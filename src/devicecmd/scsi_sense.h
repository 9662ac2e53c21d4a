// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "devicecmd/device_channel.h"

namespace bootlens {

// SCSI sense keys that matter when judging a pass-through command.
namespace sense_key {
constexpr uint8_t kNoSense = 0x0;
constexpr uint8_t kRecoveredError = 0x1;
constexpr uint8_t kIllegalRequest = 0x5;
}  // namespace sense_key

// What a sense buffer says: its sense key and, after an ATA PASS-THROUGH command, the ATA
// status, error and LBA mid/high registers (from the ATA Status Return descriptor 09h of
// descriptor-format sense 72h/73h, or from fixed-format sense 70h/71h whose ASC/ASCQ says
// that it carries them).
struct SenseFacts {
  bool present = false;  // a fixed or descriptor format sense was found
  uint8_t key = 0;
  std::optional<AtaRegisters> ata_registers;
};

// Reads only within `sense`, however short or malformed it is.
SenseFacts ParseSense(std::span<const uint8_t> sense);

}  // namespace bootlens
