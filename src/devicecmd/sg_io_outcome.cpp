// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/sg_io_outcome.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include "devicecmd/scsi_sense.h"

namespace bootlens {
namespace {

// SCSI status codes (SAM), host codes and driver codes of the Linux SCSI midlayer.
constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusConditionMet = 0x04;
constexpr uint8_t kStatusBusy = 0x08;
constexpr uint8_t kStatusTaskSetFull = 0x28;
constexpr uint16_t kHostTimeOut = 0x03;
constexpr uint16_t kDriverErrorMask = 0x07;  // DRIVER_SENSE (08h) only says sense is there
constexpr uint16_t kDriverTimeOut = 0x06;

// The length is capped at the array's size, so a larger sense_length cannot make the span run past
// it. A length of 0 gives an empty span, which parses to present = false.
SenseFacts SenseOf(const SgIoResult& result) {
  const size_t length = std::min<size_t>(result.sense_length, result.sense.size());
  return ParseSense(std::span<const uint8_t>(result.sense.data(), length));
}

// Failures below the device: the request never got a status from it.
int TransportErrno(const SgIoResult& result) {
  // Time-outs are picked out first because the general test below would turn them into EIO. The
  // mask keeps the low three bits: a driver status of 0Eh gives 06h, a time-out, while 08h gives 0
  // and passes.
  if (result.host_status == kHostTimeOut ||
      (result.driver_status & kDriverErrorMask) == kDriverTimeOut) {
    return ETIMEDOUT;
  }
  if (result.host_status != 0 || (result.driver_status & kDriverErrorMask) != 0)
    return EIO;
  return 0;
}

int ScsiStatusErrno(uint8_t status, const SenseFacts& sense) {
  // Bit 0 is dropped before the comparison, so 03h is handled as 02h, CHECK CONDITION.
  switch (status & 0xFE) {
    case kStatusGood:
    case kStatusConditionMet:
      return 0;
    case kStatusCheckCondition:
      if (!sense.present)
        return EIO;
      if (sense.key == sense_key::kNoSense || sense.key == sense_key::kRecoveredError)
        return 0;
      return sense.key == sense_key::kIllegalRequest ? EOPNOTSUPP : EIO;
    case kStatusBusy:
    case kStatusTaskSetFull:
      return EBUSY;
    default:
      return EIO;
  }
}

PassThroughAnswer Failed(int error_number) {
  PassThroughAnswer answer;
  answer.error_number = error_number;
  return answer;
}

}  // namespace

PassThroughAnswer ScsiAnswerFromSgIo(const SgIoResult& result) {
  if (result.error_number != 0)
    return Failed(result.error_number);
  // Must precede the status check: a request that got no answer can leave scsi_status at 0, which
  // would read as GOOD.
  if (const int transport = TransportErrno(result); transport != 0)
    return Failed(transport);
  PassThroughAnswer answer;
  answer.error_number = ScsiStatusErrno(result.scsi_status, SenseOf(result));
  if (answer.error_number == 0)
    answer.bytes_received = result.bytes_received;
  return answer;
}

PassThroughAnswer AtaAnswerFromSgIo(const SgIoResult& result) {
  if (result.error_number != 0)
    return Failed(result.error_number);
  const SenseFacts sense = SenseOf(result);
  PassThroughAnswer answer;
  // Copied before the failure returns below, so the caller gets the registers even with ETIMEDOUT
  // or EIO.
  if (sense.ata_registers)
    answer.registers = *sense.ata_registers;
  if (const int transport = TransportErrno(result); transport != 0) {
    answer.error_number = transport;
    return answer;
  }
  // Comes before the SCSI status, which can hide the fault: CHECK CONDITION with sense key 1 would
  // yield 0 although the ATA status has ERR set.
  if (answer.registers.ReportsError()) {
    answer.error_number = EIO;
    return answer;
  }
  answer.error_number = ScsiStatusErrno(result.scsi_status, sense);
  if (answer.error_number == 0)
    answer.bytes_received = result.bytes_received;
  return answer;
}

}  // namespace bootlens
