// SPDX-License-Identifier: Apache-2.0
#pragma once

// Identify data and scripted devices modelled on real drives, for the S.M.A.R.T. tests.

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "devicecmd/scripted_device.h"
#include "diskio/little_endian.h"

namespace bootlens::test {

// IDENTIFY DEVICE data as a drive sends it: little-endian words, strings padded with blanks
// and stored with the first character of each pair in the high byte.
class IdentifyWords {
 public:
  IdentifyWords() : bytes_(512, 0) {}

  IdentifyWords& Word(size_t n, uint16_t value) {
    WriteLe16(bytes_.data() + 2 * n, value);
    return *this;
  }
  IdentifyWords& Dword(size_t n, uint32_t value) {
    WriteLe32(bytes_.data() + 2 * n, value);
    return *this;
  }
  IdentifyWords& Qword(size_t n, uint64_t value) {
    WriteLe64(bytes_.data() + 2 * n, value);
    return *this;
  }
  IdentifyWords& Text(size_t first_word, size_t words, std::string_view text) {
    for (size_t i = 0; i < 2 * words; ++i) {
      const char c = i < text.size() ? text[i] : ' ';
      bytes_[2 * first_word + (i ^ 1)] = static_cast<uint8_t>(c);
    }
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A 1 TB SATA hard disk with 4096-byte physical and 512-byte logical sectors (512e),
// S.M.A.R.T. supported and enabled, 6 Gb/s link, ACS-2 and SATA 3.1.
inline IdentifyWords SataDisk512e() {
  IdentifyWords id;
  id.Word(0, 0x0C5A)
      .Word(7, 0x0001)
      .Word(8, 0x0002)
      .Word(9, 0x0003)
      .Text(10, 10, "     WD-WCC6Y7HLE2P4")
      .Text(23, 4, "01.01A01")
      .Text(27, 20, "WDC WD10EZEX-08WN4A0")
      .Word(47, 0x8010)
      .Dword(60, 0x0FFFFFFF)
      .Word(76, 0x670E)
      .Word(77, 0x0006)
      .Word(80, 0x03FC)
      .Word(81, 0x001F)
      .Word(82, 0x746B)
      .Word(83, 0x7F61)
      .Word(85, 0x7469)
      .Qword(100, 1953525168)
      .Word(106, 0x6003)
      .Word(222, 0x107F);
  return id;
}

// A SATA disk with 4096-byte logical sectors (4Kn): word 106 bit 12, 2048 words a sector.
inline IdentifyWords SataDisk4Kn() {
  IdentifyWords id = SataDisk512e();
  id.Text(27, 20, "HGST HUS726040ALN610")
      .Qword(100, 976754646)
      .Word(106, 0x5000)
      .Dword(117, 2048)
      .Word(222, 0x101F)
      .Word(76, 0x0006)
      .Word(77, 0x0004);
  return id;
}

// An old parallel ATA disk: 28-bit addressing only, no SATA words.
inline IdentifyWords ParallelAtaDisk() {
  IdentifyWords id;
  id.Text(10, 10, "5JVABC12")
      .Text(23, 4, "3.AAE")
      .Text(27, 20, "ST3160812A")
      .Dword(60, 312581808)
      .Word(80, 0x007E)
      .Word(82, 0x346B)
      .Word(83, 0x3B01)  // no 48-bit address feature set
      .Word(85, 0x3469)
      .Qword(100, 999999999)
      .Word(106, 0x6003);
  return id;
}

// A disk on libata as the kernel describes it: SCSI texts of the translation, no serial.
inline ScriptedDevice AtaDevice(const IdentifyWords& identify) {
  ScriptedDevice device;
  device.descriptor.descriptor.bus_type = 3;
  device.descriptor.descriptor.vendor = "ATA     ";
  device.descriptor.descriptor.product = "WDC WD10EZEX-08W";
  device.descriptor.descriptor.revision = "1A01";
  device.identify.data = identify.bytes();
  device.geometry.error_number = ENOTTY;
  device.standard_inquiry.error_number = ENOTTY;
  device.serial_inquiry.error_number = ENOTTY;
  return device;
}

inline std::vector<uint8_t> StandardInquiryData(std::string_view vendor, std::string_view product,
                                                std::string_view revision) {
  std::vector<uint8_t> data(96, 0);
  data[4] = 91;  // additional length
  auto put = [&data](size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), data.begin() + static_cast<long>(at));
  };
  put(8, vendor);
  put(16, product);
  put(32, revision);
  return data;
}

inline std::vector<uint8_t> UnitSerialPage(std::string_view serial) {
  // Sized first, then filled: GCC 12 at -O3 takes an insert after the header for a copy out of
  // bounds.
  std::vector<uint8_t> page(4 + serial.size());
  page[1] = 0x80;
  page[3] = static_cast<uint8_t>(serial.size());
  std::copy(serial.begin(), serial.end(), page.begin() + 4);
  return page;
}

// A USB stick: the descriptor names the bridge, INQUIRY the device; its serial comes from
// the unit serial number page.
inline ScriptedDevice UsbDevice() {
  ScriptedDevice device;
  device.descriptor.descriptor.bus_type = 7;
  device.descriptor.descriptor.removable = true;
  device.descriptor.descriptor.vendor = "Generic";
  device.descriptor.descriptor.product = "Flash Disk";
  device.descriptor.descriptor.revision = "8.07";
  device.geometry.media_type = 11;
  device.geometry.disk_size = 30752636928;
  device.geometry.logical_sector_size = 512;
  device.geometry.physical_sector_size = 512;
  device.smart_enable.error_number = EOPNOTSUPP;
  device.identify.error_number = EOPNOTSUPP;
  device.standard_inquiry.data = StandardInquiryData("SanDisk ", "Ultra Fit       ", "1.00");
  device.serial_inquiry.data = UnitSerialPage("    4C530001230515116123");
  return device;
}

}  // namespace bootlens::test
