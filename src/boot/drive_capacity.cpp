// SPDX-License-Identifier: Apache-2.0
#include "boot/drive_capacity.h"

#include <array>

#include "diskio/system_error.h"
#include "drives/drive_device.h"
#include "health/identify_health.h"

namespace bootlens {
namespace {

// Asks an ATA drive for its capacity in two steps, IDENTIFY DEVICE and then the native maximum
// address, whose form depends on the lba48 flag from the first answer. Each failure returns early
// with the reason in `not_checked` and `native_sectors` unset, so HiddenSectors() yields 0 rather
// than a false difference.
constexpr uint8_t kAbortedCommand = 0x04;  // ABRT in the error register

}  // namespace

std::string NativeMaxCommandName(bool lba48) {
  return lba48 ? "READ NATIVE MAX ADDRESS EXT" : "READ NATIVE MAX ADDRESS";
}

DriveCapacity AskDriveCapacity(DeviceChannel& channel) {
  DriveCapacity capacity;
  std::array<uint8_t, kIdentifyDataBytes> identify{};
  const PassThroughAnswer identified = channel.IdentifyDevice(identify);
  // A short answer counts as a failure even with error number 0, because decoding needs the full
  // identify block.
  if (identified.error_number != 0 || identified.bytes_received < kIdentifyDataBytes) {
    capacity.error_number = identified.error_number;
    capacity.not_checked =
        "the drive does not answer ATA IDENTIFY DEVICE" +
        (identified.error_number != 0 ? " (" + ErrnoText(identified.error_number) + ")"
                                      : std::string(" (a short answer)"));
    return capacity;
  }
  const IdentifyHealthFacts facts = DecodeIdentifyForHealth(identify);
  // Stored before the second command, so the user capacity is still reported when that command
  // fails.
  capacity.user_sectors = facts.user_sectors;
  capacity.lba48 = facts.lba48;
  capacity.hpa_supported = facts.hpa_supported;
  capacity.hpa_enabled = facts.hpa_enabled;

  const std::string command = NativeMaxCommandName(capacity.lba48);
  const PassThroughAnswer answer = channel.ReadNativeMaxAddress(capacity.lba48);
  if (answer.error_number != 0) {
    capacity.error_number = answer.error_number;
    // ABRT means the drive itself rejected the command; other errors are reported by their errno
    // text. The hint in brackets needs an explicit false: an unset `hpa_supported` does not
    // compare equal to it.
    if (answer.registers.ReportsError() && (answer.registers.error & kAbortedCommand) != 0)
      capacity.not_checked =
          "the drive refused " + command +
          (capacity.hpa_supported == false ? " (it has no host protected area feature set)" : "");
    else
      capacity.not_checked = command + " failed: " + ErrnoText(answer.error_number);
    return capacity;
  }
  const std::optional<uint64_t> last = answer.registers.Lba(capacity.lba48);
  if (!last) {
    capacity.not_checked =
        "the transport did not return the upper bytes of the address " + command + " answered";
    return capacity;
  }
  // The drive answers with its last address, counted from zero: 999 means 1000 sectors.
  capacity.native_sectors = *last + 1;
  return capacity;
}

std::optional<DriveCapacity> CheckDriveCapacity(const DiskContext& disk) {
  // No value means there is no drive to ask, whereas a drive that cannot be opened yields a
  // capacity with the reason.
  if (disk.source == nullptr || disk.kind == DriveKind::kImageFile)
    return std::nullopt;
  OpenedChannel opened = OpenDriveChannel(*disk.source);
  if (!opened.channel) {
    DriveCapacity capacity;
    capacity.error_number = opened.open_error;
    capacity.not_checked =
        "the drive could not be opened for commands: " + ErrnoText(opened.open_error);
    return capacity;
  }
  return AskDriveCapacity(*opened.channel);
}

}  // namespace bootlens
