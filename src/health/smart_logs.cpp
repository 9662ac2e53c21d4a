// SPDX-License-Identifier: Apache-2.0
#include "health/smart_logs.h"

#include "diskio/little_endian.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Self-test log: a revision word, 21 descriptors of 24 bytes, the index of the most recent
// descriptor (1..21, 0 when there is none) at byte 508.
constexpr size_t kFirstDescriptor = 2;
constexpr size_t kDescriptorBytes = 24;
constexpr size_t kDescriptorCount = 21;
constexpr size_t kLatestIndexByte = 508;
// Summary error log: the device error count at bytes 452..453.
constexpr size_t kErrorCountOffset = 452;

bool IsFailure(uint8_t status) {
  const int outcome = status >> 4;
  return outcome >= 3 && outcome <= 8;
}

}  // namespace

std::string SelfTestResultText(uint8_t status) {
  switch (status >> 4) {
    case 0:
      return "completed without error";
    case 1:
      return "aborted by the host";
    case 2:
      return "interrupted by a reset";
    case 3:
      return "fatal error";
    case 4:
      return "failed (unknown element)";
    case 5:
      return "failed (electrical element)";
    case 6:
      return "failed (servo or seek element)";
    case 7:
      return "failed (read element)";
    case 8:
      return "failed (handling damage)";
    case 15:
      return "in progress";
    default:
      return "status " + Dec(uint8_t(status >> 4));
  }
}

std::optional<SelfTestSummary> DecodeSelfTestLog(std::span<const uint8_t> log) {
  if (log.size() <= kLatestIndexByte)
    return std::nullopt;
  SelfTestSummary summary;
  for (size_t n = 0; n < kDescriptorCount; ++n) {
    const uint8_t* descriptor = log.data() + kFirstDescriptor + n * kDescriptorBytes;
    // A used descriptor names its test in the first byte.
    if (descriptor[0] == 0)
      continue;
    ++summary.entries;
    if (IsFailure(descriptor[1]))
      ++summary.failed;
  }
  const uint8_t latest = log[kLatestIndexByte];
  if (latest >= 1 && latest <= kDescriptorCount) {
    const uint8_t* descriptor = log.data() + kFirstDescriptor + (latest - 1) * kDescriptorBytes;
    if (descriptor[0] != 0) {
      summary.latest_result = SelfTestResultText(descriptor[1]);
      summary.latest_hours = ReadLe16(descriptor + 2);
    }
  }
  return summary;
}

std::optional<uint16_t> DecodeErrorLogCount(std::span<const uint8_t> log) {
  if (log.size() < kErrorCountOffset + 2)
    return std::nullopt;
  return ReadLe16(log.data() + kErrorCountOffset);
}

}  // namespace bootlens
