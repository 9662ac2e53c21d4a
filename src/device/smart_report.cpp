// SPDX-License-Identifier: Apache-2.0
#include "device/smart_report.h"

#include <array>
#include <span>

#include "device/drive_result.h"
#include "device/get_drive_result.h"
#include "device/identify_strings.h"
#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// The identify words in the byte order the drive sent them.
std::array<uint8_t, 2 * kIdentifyWordCount> IdentifyBytes(const TDriveResult& result) {
  std::array<uint8_t, 2 * kIdentifyWordCount> bytes{};
  // The decoded words are written back low byte first, so byte offsets here are twice the identify
  // word numbers.
  for (size_t n = 0; n < kIdentifyWordCount; ++n)
    WriteLe16(bytes.data() + 2 * n, result.IdentifyWords[n]);
  return bytes;
}

// Prints every line whatever was gathered: after a retrieval that stopped early, the fields not
// reached show their defaults, such as 0, "False" or an empty text.
void AppendReportLines(TextPane& pane, const TDriveResult& r) {
  const auto identify = IdentifyBytes(r);
  // The span only refers to the local array above, which therefore has to stay alive until the
  // last subspan is used.
  const std::span<const uint8_t> bytes(identify);
  pane.Append(" 1 - " + r.AtaStandard);
  pane.Append(" 2 - " + Dec(r.BusType));
  pane.Append(" 3 - " + r.BusTypeName);
  pane.Append(" 4 - " + Dec(r.DiskSize));
  pane.Append(" 5 - " + r.DeviceName);
  pane.Append(" 6 - " + Dec(r.DeviceType));
  pane.Append(" 7 - " + r.DeviceTypeName);
  pane.Append(" 8 - " + Dec(r.DriveNumber));
  // Empty after a complete retrieval; otherwise it is the place where a failure after the open
  // becomes visible.
  pane.Append(" 9 - " + r.ErrorText);
  pane.Append("10 - " + r.FirmwareRevision);
  pane.Append("11a - -- " + RawBytesText(bytes.subspan(20, 20)));  // serial, as stored
  pane.Append("11b - -- " + RawBytesText(bytes.subspan(46, 8)));   // firmware, as stored
  pane.Append("12 - LBA48Support: " + BoolText(r.LBA48Support));
  pane.Append("13 - " + Dec(r.MajorVersion));
  pane.Append("14 - " + Dec(r.MediaType));
  pane.Append("15 - " + Dec(r.MinorVersion));
  pane.Append("16 - " + r.ModelNumber);
  pane.Append("17 - " + r.ProductId);
  pane.Append("18 - " + r.ProductRevision);
  pane.Append("19 - RemoveMedia: " + BoolText(r.RemoveMedia));
  pane.Append("20 - " + r.SataVersion);
  pane.Append("21 - " + Dec(r.LogicalSectorSize));
  pane.Append("22 - " + Dec(r.PhysicalSectorSize));
  pane.Append("23 - " + Dec(r.SectorCount));
  pane.Append("24 - " + r.SerialNumber);
  pane.Append("25 - SmartEnabled: " + BoolText(r.SmartEnabled));
  pane.Append("26 - SmartSupport: " + BoolText(r.SmartSupport));
  pane.Append("27 - " + r.VendorId);
  pane.Append("28a - " + Dec(r.VendorUnique[0]));
  pane.Append("28b - " + Dec(r.VendorUnique[1]));
  pane.Append("28c - " + Dec(r.VendorUnique[2]));
  // This entry was shifted down from the high byte of its word, so it lies between 0 and 255,
  // unlike the three full words before it.
  pane.Append("28d - " + Dec(r.VendorUnique[3]));
}

}  // namespace

std::string BoolText(bool flag) {
  return flag ? "True" : "False";
}

int32_t ShowSmartReport(TextPane& pane, int32_t drive_number) {
  pane.Clear();
  pane.Append("S.M.A.R.T.  -  Self-Monitoring, Analysis and Reporting Technology");
  pane.Append("");
  TDriveResult result;
  // False means only that the drive could not be opened. A request that fails later still returns
  // true, so the full report is written and 0 is returned.
  if (!GetDriveResult(drive_number, result)) {
    pane.Append("S.M.A.R.T error:   Interface not opened successfully");
    return -1;
  }
  AppendReportLines(pane, result);
  return 0;
}

}  // namespace bootlens
