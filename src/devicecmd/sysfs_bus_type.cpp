// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/sysfs_bus_type.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "devicecmd/device_channel.h"

namespace bootlens {
namespace {

// Splits at slashes and drops empty parts, so "/a//b/" gives a and b. The views point into the
// text behind `path`, which must outlive the result.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty())
      parts.push_back(part);
    if (slash == std::string_view::npos)
      break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Whether `part` is `prefix` followed by one or more digits (ata1, usb2, host0 ...).
bool IsNumbered(std::string_view part, std::string_view prefix) {
  // The size test matters because all_of is true for an empty range: a bare "usb" would otherwise
  // count as numbered.
  if (!part.starts_with(prefix) || part.size() == prefix.size())
    return false;
  part.remove_prefix(prefix.size());
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool AnyNumbered(const std::vector<std::string_view>& parts, std::string_view prefix) {
  return std::any_of(parts.begin(), parts.end(),
                     [prefix](std::string_view part) { return IsNumbered(part, prefix); });
}

// For names whose prefix is not followed by digits alone: nvme0n1 or end_device-0:0 would fail
// IsNumbered.
bool AnyStartsWith(const std::vector<std::string_view>& parts, std::string_view prefix) {
  return std::any_of(parts.begin(), parts.end(),
                     [prefix](std::string_view part) { return part.starts_with(prefix); });
}

}  // namespace

int32_t BusTypeFromSysfsPath(std::string_view device_path, uint8_t scsi_device_type,
                             std::string_view mmc_card_type) {
  const auto parts = Components(device_path);
  // An empty path gives an empty name, matches none of the tests below and ends as kUnknown.
  const std::string_view name = parts.empty() ? std::string_view() : parts.back();
  // Order matters: a USB bridge or a virtio host carries a SCSI host below it, and an ATA
  // port behind a SAS controller still speaks ATA.
  if (IsNumbered(name, "loop"))
    return bus_type::kFileBackedVirtual;
  if (AnyStartsWith(parts, "nvme"))
    return bus_type::kNvme;
  if (AnyNumbered(parts, "usb"))
    return bus_type::kUsb;
  // One component must be mmc plus digits, such as mmc0; mmcblk0 alone would not match. A card
  // type other than exactly "MMC", even an empty one, counts as SD.
  if (AnyNumbered(parts, "mmc"))
    return mmc_card_type == "MMC" ? bus_type::kMmc : bus_type::kSd;
  if (AnyNumbered(parts, "virtio"))
    return bus_type::kVirtual;
  if (AnyNumbered(parts, "ata"))
    return scsi_device_type == 0 ? bus_type::kAta : bus_type::kAtapi;
  // Has to come before the host test, since a SAS disk's path also contains a numbered host
  // component.
  if (AnyStartsWith(parts, "end_device-"))
    return bus_type::kSas;
  if (AnyNumbered(parts, "host"))
    return bus_type::kScsi;
  return bus_type::kUnknown;
}

}  // namespace bootlens
