// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "devicecmd/scsi_commands.h"
#include "devicecmd/scsi_sense.h"
#include "devicecmd/sg_io_outcome.h"

namespace bootlens {
namespace {

TEST(ScsiCommands, AtaPassThrough16CarriesOnlyTheTwoCommands) {
  // Non-data protocol (3), no transfer; features D8h, LBA mid/high 4Fh/C2h, command B0h.
  EXPECT_EQ(AtaPassThrough16Cdb(AtaCommand::kSmartEnableOperations),
            (Cdb16{0x85, 0x06, 0x00, 0, 0xD8, 0, 1, 0, 1, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}));
  // PIO data-in (4), one block in from the device counted in the count field; command ECh.
  EXPECT_EQ(AtaPassThrough16Cdb(AtaCommand::kIdentifyDevice),
            (Cdb16{0x85, 0x08, 0x0E, 0, 0x00, 0, 1, 0, 1, 0, 0x00, 0, 0x00, 0xA0, 0xEC, 0}));
}

// The health report's commands: S.M.A.R.T. B0h with signature 4Fh/C2h, each a read of one
// block (T_DIR from the device) or RETURN STATUS as non-data with CK_COND; never ENABLE (D8h),
// EXECUTE OFFLINE (D4h) or a write.
TEST(ScsiCommands, SmartReadsInBothWrappers) {
  struct Case {
    SmartReadRequest request;
    std::vector<uint8_t> cdb;
  } cases[] = {
      {{SmartRead::kReadData, 0, AtaPassThroughSize::k16},
       {0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}},
      {{SmartRead::kReadThresholds, 0, AtaPassThroughSize::k16},
       {0x85, 0x08, 0x0E, 0, 0xD1, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}},
      {{SmartRead::kReadLog, 0x06, AtaPassThroughSize::k16},
       {0x85, 0x08, 0x0E, 0, 0xD5, 0, 1, 0, 0x06, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}},
      {{SmartRead::kReturnStatus, 0, AtaPassThroughSize::k16},
       {0x85, 0x06, 0x20, 0, 0xDA, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}},
      {{SmartRead::kReadLog, 0x01, AtaPassThroughSize::k12},
       {0xA1, 0x08, 0x0E, 0xD5, 1, 0x01, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0}},
      {{SmartRead::kReturnStatus, 0, AtaPassThroughSize::k12},
       {0xA1, 0x06, 0x20, 0xDA, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0}},
  };
  for (const auto& c : cases) {
    const AtaCdb cdb = SmartReadCdb(c.request);
    EXPECT_EQ(std::vector<uint8_t>(cdb.View().begin(), cdb.View().end()), c.cdb);
  }
  const AtaCdb identify = IdentifyDeviceCdb(AtaPassThroughSize::k12);
  EXPECT_EQ(std::vector<uint8_t>(identify.View().begin(), identify.View().end()),
            (std::vector<uint8_t>{0xA1, 0x08, 0x0E, 0, 1, 1, 0, 0, 0xA0, 0xEC, 0, 0}));
  const AtaCdb identify16 = IdentifyDeviceCdb(AtaPassThroughSize::k16);
  EXPECT_TRUE(std::equal(identify16.View().begin(), identify16.View().end(),
                         AtaPassThrough16Cdb(AtaCommand::kIdentifyDevice).begin()));
}

TEST(ScsiCommands, LogSenseAsksForCumulativeValues) {
  EXPECT_EQ(LogSenseCdb(0x2F), (Cdb10{0x4D, 0, 0x6F, 0, 0, 0, 0, 0x04, 0x00, 0}));
}

TEST(ScsiSense, ReturnStatusRegistersComeBackInEitherFormat) {
  // libata after RETURN STATUS with CK_COND: RECOVERED ERROR, 00h/1Dh, LBA mid/high F4h/2Ch.
  const std::vector<uint8_t> descriptor = {0x72, 0x01, 0x00, 0x1D, 0,    0,   0, 14,
                                           0x09, 0x0C, 0,    0x00, 0,    0,   0, 0,
                                           0,    0xF4, 0,    0x2C, 0x40, 0x50};
  // Fixed: error, status, device, count in 3..6; LBA low, mid, high in 9..11; ASC/ASCQ 12..13.
  const std::vector<uint8_t> fixed = {0x70, 0,    0x01, 0x00, 0x50, 0x40, 0x00,
                                      10,   0x00, 0x00, 0x4F, 0xC2, 0x00, 0x1D};
  const SenseFacts from_descriptor = ParseSense(descriptor);
  ASSERT_TRUE(from_descriptor.ata_registers);
  EXPECT_EQ(from_descriptor.ata_registers->lba_mid, 0xF4);
  EXPECT_EQ(from_descriptor.ata_registers->lba_high, 0x2C);
  const SenseFacts from_fixed = ParseSense(fixed);
  ASSERT_TRUE(from_fixed.ata_registers);
  EXPECT_EQ(from_fixed.ata_registers->status, 0x50);
  EXPECT_EQ(from_fixed.ata_registers->lba_mid, 0x4F);
  EXPECT_EQ(from_fixed.ata_registers->lba_high, 0xC2);
}

// READ NATIVE MAX ADDRESS: non-data with CK_COND, LBA bit in the device register; the EXT
// form (27h) sets EXTEND. Nothing else is sent with it.
TEST(ScsiCommands, ReadNativeMaxAddressInBothForms) {
  const AtaCdb ext = ReadNativeMaxAddressCdb(true);
  EXPECT_EQ(std::vector<uint8_t>(ext.View().begin(), ext.View().end()),
            (std::vector<uint8_t>{0x85, 0x07, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x27, 0}));
  const AtaCdb plain = ReadNativeMaxAddressCdb(false);
  EXPECT_EQ(std::vector<uint8_t>(plain.View().begin(), plain.View().end()),
            (std::vector<uint8_t>{0x85, 0x06, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0xF8, 0}));
}

// The address READ NATIVE MAX ADDRESS answers, from each sense format: the descriptor carries
// all 48 bits (previous contents before current ones); fixed format only the low 24 and a flag
// that the rest is not zero; the 28-bit command keeps bits 27..24 in the device register.
TEST(ScsiSense, NativeMaxAddressFromTheRegisters) {
  // LBA 0x0123_4567_89AB: previous 45h/23h/01h, current ABh/89h/67h.
  const std::vector<uint8_t> descriptor48 = {0x72, 0x01, 0x00, 0x1D, 0,    0,   0,    14,
                                             0x09, 0x0C, 0x01, 0x00, 0,    0,   0x45, 0xAB,
                                             0x23, 0x89, 0x01, 0x67, 0x40, 0x50};
  const std::vector<uint8_t> fixed_small = {0x70, 0,    0x01, 0x00, 0x50, 0x40, 0x00,
                                            10,   0x80, 0xFF, 0xFF, 0x3F, 0x00, 0x1D};
  const std::vector<uint8_t> fixed_upper = {0x70, 0,    0x01, 0x00, 0x50, 0x40, 0x00,
                                            10,   0xA0, 0xFF, 0xFF, 0x3F, 0x00, 0x1D};
  const std::vector<uint8_t> fixed_28 = {0x70, 0,    0x01, 0x00, 0x50, 0x4E, 0x00,
                                         10,   0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x1D};
  struct Case {
    const char* name;
    std::vector<uint8_t> sense;
    bool extended_command;
    std::optional<uint64_t> lba;
  } cases[] = {
      {"descriptor, EXT", descriptor48, true, 0x0123456789ABu},
      {"fixed, EXT, upper bytes zero", fixed_small, true, 0x3FFFFFu},
      {"fixed, EXT, upper bytes not zero", fixed_upper, true, std::nullopt},
      {"fixed, 28-bit", fixed_28, false, 0xEFFFFFFu},
      {"fixed without EXTEND after an EXT command", fixed_28, true, std::nullopt},
  };
  for (const auto& c : cases) {
    const SenseFacts facts = ParseSense(c.sense);
    ASSERT_TRUE(facts.ata_registers) << c.name;
    EXPECT_EQ(facts.ata_registers->Lba(c.extended_command), c.lba) << c.name;
  }
}

TEST(ScsiCommands, InquiryAsksFor192Bytes) {
  EXPECT_EQ(InquiryCdb(InquiryPage::kStandard), (Cdb6{0x12, 0x00, 0x00, 0x00, 0xC0, 0x00}));
  EXPECT_EQ(InquiryCdb(InquiryPage::kUnitSerialNumber), (Cdb6{0x12, 0x01, 0x80, 0x00, 0xC0, 0x00}));
}

// Descriptor-format sense as libata returns it after an aborted command: ABORTED COMMAND,
// then the ATA Status Return descriptor with error 04h (ABRT) and status 51h (DRDY, ERR).
const std::vector<uint8_t> kDescriptorSense = {0x72, 0x0B, 0x00, 0x00, 0,    0,   0, 14,
                                               0x09, 0x0C, 0x00, 0x04, 0,    1,   0, 0,
                                               0,    0,    0,    0,    0x40, 0x51};

TEST(ScsiSense, FindsTheAtaRegistersInEitherFormat) {
  struct Case {
    const char* name;
    std::vector<uint8_t> sense;
    bool present;
    uint8_t key;
    std::optional<uint8_t> status;
    uint8_t error;
  } cases[] = {
      {"descriptor", kDescriptorSense, true, 0x0B, 0x51, 0x04},
      {"descriptor after another descriptor",
       {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 18, 0x02, 0x02, 0, 0,    0x09,
        0x0C, 0,    0x00, 0,    0, 0, 0, 0,  0,    0,    0, 0x40, 0x50},
       true,
       0x01,
       0x50,
       0x00},
      {"fixed, ATA information available",
       {0xF0, 0x00, 0x0B, 0x04, 0x51, 0xA0, 0x01, 10, 0, 0, 0, 0, 0x00, 0x1D},
       true,
       0x0B,
       0x51,
       0x04},
      // Another ASC/ASCQ: the INFORMATION field holds something else (here an LBA).
      {"fixed, medium error",
       {0xF0, 0x00, 0x03, 0x00, 0x12, 0x34, 0x56, 10, 0, 0, 0, 0, 0x11, 0x00},
       true,
       0x03,
       std::nullopt,
       0},
      {"fixed, cut before the ASC",
       {0xF0, 0x00, 0x0B, 0x04, 0x51, 0xA0, 0x01, 10, 0, 0, 0, 0, 0x00},
       true,
       0x0B,
       std::nullopt,
       0},
      {"descriptor cut short",
       {0x72, 0x0B, 0x00, 0x00, 0, 0, 0, 14, 0x09, 0x0C, 0, 0x04},
       true,
       0x0B,
       std::nullopt,
       0},
      {"length claims more than was written",
       {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 200, 0x09, 0xFF},
       true,
       0x05,
       std::nullopt,
       0},
      {"descriptor without ATA registers",
       {0x72, 0x05, 0x20, 0x00, 0, 0, 0, 0},
       true,
       0x05,
       std::nullopt,
       0},
      {"fixed header only", {0x70, 0x00, 0x05}, false, 0, std::nullopt, 0},
      {"no sense", {}, false, 0, std::nullopt, 0},
      {"unknown response code", {0x7F, 0x0B, 0x00, 0x00, 0, 0, 0, 0}, false, 0, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const SenseFacts facts = ParseSense(c.sense);
    EXPECT_EQ(facts.present, c.present) << c.name;
    EXPECT_EQ(facts.key, c.key) << c.name;
    ASSERT_EQ(facts.ata_registers.has_value(), c.status.has_value()) << c.name;
    if (c.status) {
      EXPECT_EQ(facts.ata_registers->status, *c.status) << c.name;
      EXPECT_EQ(facts.ata_registers->error, c.error) << c.name;
    }
  }
}

SgIoResult Exchange(uint8_t status, const std::vector<uint8_t>& sense = {}, uint16_t host = 0,
                    uint16_t driver = 0) {
  SgIoResult result;
  result.scsi_status = status;
  result.host_status = host;
  result.driver_status = driver;
  std::copy(sense.begin(), sense.end(), result.sense.begin());
  result.sense_length = static_cast<uint8_t>(sense.size());
  result.bytes_received = 36;
  return result;
}

TEST(SgIoOutcome, ErrnoOfScsiAndAtaCommands) {
  const std::vector<uint8_t> recovered = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 0};
  const std::vector<uint8_t> illegal = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0x00};
  const std::vector<uint8_t> not_ready = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x04, 0};
  SgIoResult refused;
  refused.error_number = EPERM;
  struct Case {
    const char* name;
    SgIoResult exchange;
    int scsi_errno;
    int ata_errno;
  } cases[] = {
      {"good", Exchange(0x00), 0, 0},
      {"ioctl refused", refused, EPERM, EPERM},
      {"check condition, recovered", Exchange(0x02, recovered), 0, 0},
      {"check condition without sense", Exchange(0x02), EIO, EIO},
      {"illegal request", Exchange(0x02, illegal), EOPNOTSUPP, EOPNOTSUPP},
      {"not ready", Exchange(0x02, not_ready), EIO, EIO},
      {"aborted by the drive", Exchange(0x02, kDescriptorSense), EIO, EIO},
      {"busy", Exchange(0x08), EBUSY, EBUSY},
      {"host time-out", Exchange(0x00, {}, 0x03), ETIMEDOUT, ETIMEDOUT},
      {"driver time-out", Exchange(0x00, {}, 0, 0x06), ETIMEDOUT, ETIMEDOUT},
      {"host error", Exchange(0x00, {}, 0x07), EIO, EIO},
      {"sense flag alone", Exchange(0x00, {}, 0, 0x08), 0, 0},
  };
  for (const auto& c : cases) {
    const PassThroughAnswer scsi = ScsiAnswerFromSgIo(c.exchange);
    const PassThroughAnswer ata = AtaAnswerFromSgIo(c.exchange);
    EXPECT_EQ(scsi.error_number, c.scsi_errno) << c.name;
    EXPECT_EQ(ata.error_number, c.ata_errno) << c.name;
    // Data counts only when the command completed.
    EXPECT_EQ(scsi.bytes_received, c.scsi_errno == 0 ? 36u : 0u) << c.name;
    EXPECT_EQ(ata.bytes_received, c.ata_errno == 0 ? 36u : 0u) << c.name;
  }
}

TEST(SgIoOutcome, AtaErrorInTheStatusFailsEvenWithoutCheckCondition) {
  // Some bridges report GOOD and leave the failure to the returned registers.
  std::vector<uint8_t> sense = kDescriptorSense;
  sense[1] = 0x01;  // RECOVERED ERROR
  const PassThroughAnswer answer = AtaAnswerFromSgIo(Exchange(0x00, sense));
  EXPECT_EQ(answer.error_number, EIO);
  EXPECT_EQ(answer.registers.status, 0x51);
  EXPECT_EQ(answer.registers.error, 0x04);
  EXPECT_TRUE(answer.registers.ReportsError());

  sense[21] = 0x70;  // device fault (DF) without ERR
  EXPECT_EQ(AtaAnswerFromSgIo(Exchange(0x00, sense)).error_number, EIO);
  sense[21] = 0x50;  // DRDY and DSC: fine
  EXPECT_EQ(AtaAnswerFromSgIo(Exchange(0x02, sense)).error_number, 0);
}

TEST(SgIoOutcome, SenseLengthBeyondTheBufferIsClamped) {
  SgIoResult result = Exchange(0x02, kDescriptorSense);
  result.sense_length = 255;
  EXPECT_EQ(AtaAnswerFromSgIo(result).registers.error, 0x04);
}

}  // namespace
}  // namespace bootlens
