// SPDX-License-Identifier: Apache-2.0
#include "health/scsi_log_pages.h"

#include <algorithm>
#include <functional>

namespace bootlens {
namespace {

// 0FFh in a temperature byte means the device cannot tell.
constexpr uint8_t kNoTemperature = 0xFF;

// SCSI fields are big-endian, unlike the ATA and NVMe ones: 01h, 2Ch reads as 300.
uint16_t ReadBe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Calls `visit` with each parameter code and its value bytes, all inside the page.
void ForEachParameter(std::span<const uint8_t> page, uint8_t page_code,
                      const std::function<void(uint16_t, std::span<const uint8_t>)>& visit) {
  // The page code is the low six bits of byte 0; the top two are flags and must be masked off
  // before comparing.
  if (page.size() < 4 || (page[0] & 0x3F) != page_code)
    return;
  // The length field leaves out the four-byte header, so 12 puts the end at 16. The minimum keeps
  // an overlong claim within the bytes received.
  const size_t end = std::min(page.size(), size_t{4} + ReadBe16(page.data() + 2));
  for (size_t at = 4; at + 4 <= end;) {
    const uint16_t code = ReadBe16(page.data() + at);
    const size_t length = page[at + 3];
    // A parameter cut off by the end is dropped whole. Each step moves at least four bytes, so a
    // zero length cannot stall the loop.
    if (at + 4 + length > end)
      break;
    visit(code, page.subspan(at + 4, length));
    at += 4 + length;
  }
}

}  // namespace

void DecodeTemperaturePage(std::span<const uint8_t> page, ScsiHealth& health) {
  ForEachParameter(page, scsi_log_page::kTemperature,
                   [&health](uint16_t code, std::span<const uint8_t> value) {
                     if (value.size() < 2 || value[1] == kNoTemperature)
                       return;
                     if (code == 0x0000)
                       health.temperature_celsius = value[1];
                     else if (code == 0x0001)
                       health.reference_temperature_celsius = value[1];
                   });
}

void DecodeInformationalExceptionsPage(std::span<const uint8_t> page, ScsiHealth& health) {
  ForEachParameter(
      page, scsi_log_page::kInformationalExceptions,
      [&health](uint16_t code, std::span<const uint8_t> value) {
        if (code != 0x0000 || value.size() < 2)
          return;
        health.exception_asc = value[0];
        health.exception_ascq = value[1];
        // Only fills a gap, whereas the temperature page assigns outright, so that page's value
        // wins in whichever order the two are decoded.
        if (value.size() >= 3 && value[2] != kNoTemperature && !health.temperature_celsius) {
          health.temperature_celsius = value[2];
        }
      });
}

}  // namespace bootlens
