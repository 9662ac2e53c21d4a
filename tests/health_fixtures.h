// SPDX-License-Identifier: Apache-2.0
#pragma once

// Answers of drives to the health report's commands, laid out as the drives send them.

#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "devicecmd/scripted_device.h"
#include "diskio/little_endian.h"
#include "scripted_devices.h"

namespace bootlens::test {

// Builds the byte sectors and pages that drives return for health commands, and the scripted
// devices that serve them. Tests describe a drive in plain values, such as attribute rows or an
// NvmeLogValues, and the builders place them at their offsets in zero-filled buffers.
// SataHealthDevice and NvmeHealthDevice then load the results into a ScriptedDevice, while decoder
// tests use the buffers directly. The ATA builders set the checksum last, so a test that changes a
// byte afterwards has a sector whose checksum no longer fits.
struct AttributeRow {
  uint8_t id;
  uint16_t flags;
  uint8_t value;
  uint8_t worst;
  uint64_t raw;  // six bytes, little-endian
  // Goes into the threshold sector alone; the data sector holds the other fields.
  uint8_t threshold;
};

// The attribute table QEMU's emulated ATA disk reports.
inline std::vector<AttributeRow> QemuAttributes() {
  // Tests address these rows by position: attribute 4 is third and the only one with flag bit 0
  // clear, and 190 is seventh with a temperature packed in its raw value.
  return {{1, 0x0003, 100, 100, 0, 6},          {3, 0x0003, 100, 100, 16, 0},
          {4, 0x0002, 100, 100, 100, 20},       {5, 0x0003, 100, 100, 0, 36},
          {9, 0x0003, 100, 100, 1, 0},          {12, 0x0003, 100, 100, 0, 0},
          {190, 0x0003, 69, 69, 0x1F1F001F, 50}};
}

// Makes all 512 bytes add up to 0 modulo 256. If the first 511 sum to 110h, the last becomes 100h
// - 10h = F0h; if their low byte is 0, the cast turns 100h into 0. The sector must hold at least
// 512 bytes.
inline void SetChecksum(std::vector<uint8_t>& sector) {
  const unsigned sum = std::accumulate(sector.begin(), sector.begin() + 511, 0u);
  sector[511] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// SMART READ DATA: the rows, self-test and error logging supported, a valid checksum.
inline std::vector<uint8_t> SmartDataSector(const std::vector<AttributeRow>& rows) {
  std::vector<uint8_t> sector(512, 0);
  sector[0] = 0x10;
  for (size_t n = 0; n < rows.size(); ++n) {
    // Rows of 12 bytes follow a 2-byte header. Thirty rows end at byte 361; one more would run
    // into the capability bytes set below.
    uint8_t* entry = sector.data() + 2 + 12 * n;
    entry[0] = rows[n].id;
    WriteLe16(entry + 1, rows[n].flags);
    entry[3] = rows[n].value;
    entry[4] = rows[n].worst;
    // Lowest byte first, so 1F1F001Fh is stored as 1F 00 1F 1F 00 00. Bits above the 48th are
    // dropped.
    for (int i = 0; i < 6; ++i)
      entry[5 + i] = static_cast<uint8_t>(rows[n].raw >> (8 * i));
  }
  sector[367] = 0x19;  // execute offline immediate, offline read scanning, self-test
  sector[370] = 0x01;  // error logging
  SetChecksum(sector);
  return sector;
}

inline std::vector<uint8_t> ThresholdSector(const std::vector<AttributeRow>& rows) {
  std::vector<uint8_t> sector(512, 0);
  sector[0] = 0x10;
  for (size_t n = 0; n < rows.size(); ++n) {
    // Uses the same row order as the data sector; the other ten bytes of each entry stay zero.
    sector[2 + 12 * n] = rows[n].id;
    sector[3 + 12 * n] = rows[n].threshold;
  }
  SetChecksum(sector);
  return sector;
}

struct SelfTestEntry {
  uint8_t test;    // 01h short, 02h extended ...
  uint8_t status;  // outcome in the high nibble
  uint16_t hours;
};

// The self-test log with `entries` in the order they ran; the last is the most recent.
inline std::vector<uint8_t> SelfTestLogSector(const std::vector<SelfTestEntry>& entries) {
  std::vector<uint8_t> sector(512, 0);
  sector[0] = 0x01;
  for (size_t n = 0; n < entries.size(); ++n) {
    // Descriptors are 24 bytes long, and 21 of them fit ahead of the index byte at 508.
    uint8_t* descriptor = sector.data() + 2 + 24 * n;
    descriptor[0] = entries[n].test;
    descriptor[1] = entries[n].status;
    WriteLe16(descriptor + 2, entries[n].hours);
  }
  // The index counts from 1, so the number of entries also points at the latest one. An empty log
  // gets 0.
  sector[508] = static_cast<uint8_t>(entries.size());
  SetChecksum(sector);
  return sector;
}

inline std::vector<uint8_t> ErrorLogSector(uint16_t count) {
  std::vector<uint8_t> sector(512, 0);
  sector[0] = 0x01;
  WriteLe16(sector.data() + 452, count);
  SetChecksum(sector);
  return sector;
}

// The verdict lies only in the two LBA registers. Status and error are the same either way,
// because a drive that predicts failure still completes the command without an error.
inline AtaRegisters ReturnStatusRegisters(bool passed) {
  return AtaRegisters{.status = 0x50,
                      .error = 0x00,
                      .lba_mid = static_cast<uint8_t>(passed ? 0x4F : 0xF4),
                      .lba_high = static_cast<uint8_t>(passed ? 0xC2 : 0x2C)};
}

// A SATA disk on libata whose identify words 82..87 are all marked valid, S.M.A.R.T.
// supported and enabled, answering every health command with the given rows.
inline ScriptedDevice SataHealthDevice(const std::vector<AttributeRow>& rows, bool passed = true) {
  IdentifyWords identify = SataDisk512e();
  // 4000h sets the top two bits to 01, the mark of a valid word.
  identify.Word(87, 0x4000);
  ScriptedDevice device = AtaDevice(identify);
  // This command answers in registers, while the reads below return a data sector.
  device.smart_reads[SmartRead::kReturnStatus].registers = ReturnStatusRegisters(passed);
  device.smart_reads[SmartRead::kReadData].data = SmartDataSector(rows);
  device.smart_reads[SmartRead::kReadThresholds].data = ThresholdSector(rows);
  // Two tests that completed without error, the later one at 1210 hours.
  device.smart_logs[0x06].data = SelfTestLogSector({{0x01, 0x00, 1200}, {0x02, 0x00, 1210}});
  device.smart_logs[0x01].data = ErrorLogSector(0);
  return device;
}

// The NVMe Identify Controller data of a drive.
inline std::vector<uint8_t> NvmeIdentifyPage(std::string_view model, std::string_view serial,
                                             std::string_view firmware, uint32_t oui,
                                             uint32_t namespaces) {
  std::vector<uint8_t> page(4096, 0);
  // Pads with spaces to the full field and writes no terminator; text longer than the field is
  // cut.
  const auto put = [&page](size_t at, size_t length, std::string_view text) {
    for (size_t i = 0; i < length; ++i)
      page[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
  };
  WriteLe16(page.data(), 0x1B36);
  put(4, 20, serial);
  put(24, 40, model);
  put(64, 8, firmware);
  // The OUI is stored lowest byte first: 002538h becomes 38h, 25h, 00h.
  page[73] = static_cast<uint8_t>(oui);
  page[74] = static_cast<uint8_t>(oui >> 8);
  page[75] = static_cast<uint8_t>(oui >> 16);
  WriteLe16(page.data() + 266, 343);
  WriteLe16(page.data() + 268, 373);
  WriteLe32(page.data() + 516, namespaces);
  return page;
}

struct NvmeLogValues {
  uint8_t critical_warning = 0;
  uint16_t kelvin = 323;
  uint8_t spare = 100;
  uint8_t spare_threshold = 10;
  uint8_t used = 3;
  uint64_t units_read = 1234567;
  // Upper 64 bits of the read counter; 1 here adds 2^64 units.
  uint64_t units_read_high = 0;
  uint64_t units_written = 7654321;
  uint64_t power_cycles = 42;
  uint64_t power_on_hours = 8760;
  uint64_t unsafe_shutdowns = 5;
  uint64_t media_errors = 0;
  uint64_t error_entries = 17;
  // 0 stands for a sensor the drive doesn't have.
  uint16_t sensor2_kelvin = 0;
};

inline std::vector<uint8_t> NvmeHealthLogPage(const NvmeLogValues& v) {
  std::vector<uint8_t> page(512, 0);
  page[0] = v.critical_warning;
  WriteLe16(page.data() + 1, v.kelvin);
  page[3] = v.spare;
  page[4] = v.spare_threshold;
  page[5] = v.used;
  // Counters are 16 bytes wide, low half first. Only this one has its high half filled from the
  // values; the others keep it zero.
  WriteLe64(page.data() + 32, v.units_read);
  WriteLe64(page.data() + 40, v.units_read_high);
  WriteLe64(page.data() + 48, v.units_written);
  WriteLe64(page.data() + 112, v.power_cycles);
  WriteLe64(page.data() + 128, v.power_on_hours);
  WriteLe64(page.data() + 144, v.unsafe_shutdowns);
  WriteLe64(page.data() + 160, v.media_errors);
  WriteLe64(page.data() + 176, v.error_entries);
  // Minutes spent above the warning and critical temperatures. They differ so that swapped fields
  // show up.
  WriteLe32(page.data() + 192, 12);
  WriteLe32(page.data() + 196, 1);
  // Sensor words start at byte 200, two bytes each. Sensor 1 stays 0 and is therefore absent.
  WriteLe16(page.data() + 202, v.sensor2_kelvin);
  return page;
}

inline ScriptedDevice NvmeHealthDevice(const NvmeLogValues& values) {
  ScriptedDevice device;
  device.descriptor.descriptor.bus_type = bus_type::kNvme;
  device.descriptor.descriptor.product = "Samsung SSD 980 1TB";
  device.geometry.disk_size = 1000204886016;
  device.geometry.logical_sector_size = 512;
  device.geometry.physical_sector_size = 512;
  // Error number 0 lets the scripted request succeed, so it belongs together with the data set
  // next.
  device.nvme_identify.error_number = 0;
  device.nvme_identify.data =
      NvmeIdentifyPage("Samsung SSD 980 1TB", "S649NX0R123456A", "1B4QFXO7", 0x002538, 1);
  device.nvme_health_log.error_number = 0;
  device.nvme_health_log.data = NvmeHealthLogPage(values);
  return device;
}

}  // namespace bootlens::test
