// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/block_device_channel.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <filesystem>

#include "devicecmd/nvme_admin.h"
#include "devicecmd/scsi_commands.h"
#include "devicecmd/sg_io.h"
#include "devicecmd/sysfs_bus_type.h"
#include "devicecmd/sysfs_identity.h"
#include "oscommon/sysfs.h"

namespace bootlens {
namespace {

// INQUIRY answers at once or not at all; ATA commands may wait for a drive to spin up.
constexpr unsigned kInquiryTimeoutMs = 2000;
// Applies to every ATA command below; LOG SENSE shares the shorter INQUIRY limit.
constexpr unsigned kAtaTimeoutMs = 10000;

// An attribute that yields no number counts as not removable, so a failed read looks the same as a
// fixed disk.
bool IsRemovable(const std::string& block_dir) {
  return ReadSysfsNumber(block_dir + "/removable").value_or(0) != 0;
}

}  // namespace

// Works from node_ and sysfs alone, without using fd_. Only a failure to locate or resolve the
// sysfs directory is reported as an error; after that, a type or removable flag that cannot be
// read falls back to 0, empty or false.
StorageDescriptorAnswer BlockDeviceChannel::QueryStorageDescriptor() {
  StorageDescriptorAnswer answer;
  const std::string dir = SysfsBlockDirectory(node_);
  if (dir.empty()) {
    answer.error_number = ENODEV;
    return answer;
  }
  std::error_code error;
  // Resolves symbolic links, because the bus type is judged from the resolved device path. The
  // error_code overload reports failure here instead of throwing.
  const std::filesystem::path device_path = std::filesystem::canonical(dir, error);
  if (error) {
    answer.error_number = error.value();
    return answer;
  }
  StorageDescriptor& descriptor = answer.descriptor;
  // SCSI devices keep their peripheral type as a number, MMC/SD cards their card type as text.
  const std::string type_path = dir + "/device/type";
  // Must be set before the bus type, which takes it as an input. Without a number it becomes 0,
  // the SCSI code for a direct-access block device.
  descriptor.device_type = static_cast<uint8_t>(ReadSysfsNumber(type_path).value_or(0));
  descriptor.bus_type = BusTypeFromSysfsPath(device_path.string(), descriptor.device_type,
                                             ReadSysfsText(type_path).value_or(""));
  descriptor.removable = IsRemovable(dir);
  const IdentityAnswer texts = ReadSysfsIdentityTexts(dir);
  descriptor.vendor = texts.vendor;
  descriptor.product = texts.product;
  descriptor.revision = texts.revision;
  // An ATA disk's serial is read from its identify data, in the drive's own byte order.
  if (descriptor.bus_type != bus_type::kAta)
    descriptor.serial = texts.serial;
  return answer;
}

GeometryAnswer BlockDeviceChannel::QueryGeometry() {
  GeometryAnswer geometry;
  uint64_t bytes = 0;
  int logical = 0;
  unsigned int physical = 0;
  // The calls stop at the first failure, so errno belongs to that one. Each variable has the type
  // its request writes: 64 bits for the byte count, int and unsigned int for the sector sizes.
  if (ioctl(fd_.get(), BLKGETSIZE64, &bytes) != 0 || ioctl(fd_.get(), BLKSSZGET, &logical) != 0 ||
      ioctl(fd_.get(), BLKPBSZGET, &physical) != 0) {
    geometry.error_number = errno;
    return geometry;
  }
  geometry.disk_size = bytes;
  // A negative size would wrap in the cast (-1 to 4294967295), so it is reported as 0.
  geometry.logical_sector_size = logical > 0 ? static_cast<uint32_t>(logical) : 0;
  geometry.physical_sector_size = physical;
  const std::string dir = SysfsBlockDirectory(node_);
  geometry.media_type = IsRemovable(dir) ? media_type::kRemovable : media_type::kFixed;
  return geometry;
}

// The empty span matches the non-data command. CK_COND is clear in this command block, so
// registers come back only with the sense data of a failure.
PassThroughAnswer BlockDeviceChannel::EnableSmartOperations() {
  const Cdb16 cdb = AtaPassThrough16Cdb(AtaCommand::kSmartEnableOperations);
  return AtaAnswerFromSgIo(RunSgIo(fd_.get(), cdb, {}, kAtaTimeoutMs));
}

PassThroughAnswer BlockDeviceChannel::IdentifyDevice(std::span<uint8_t, kIdentifyDataBytes> data) {
  const Cdb16 cdb = AtaPassThrough16Cdb(AtaCommand::kIdentifyDevice);
  return AtaAnswerFromSgIo(RunSgIo(fd_.get(), cdb, data, kAtaTimeoutMs));
}

PassThroughAnswer BlockDeviceChannel::Inquiry(InquiryPage page,
                                              std::span<uint8_t, kInquiryDataBytes> data) {
  const Cdb6 cdb = InquiryCdb(page);
  return ScsiAnswerFromSgIo(RunSgIo(fd_.get(), cdb, data, kInquiryTimeoutMs));
}

// The temporary AtaCdb lives until the whole expression ends, which keeps its View() valid during
// RunSgIo. Storing only the view in a local would leave it dangling.
PassThroughAnswer BlockDeviceChannel::IdentifyDeviceVia(
    AtaPassThroughSize wrapper, std::span<uint8_t, kIdentifyDataBytes> data) {
  return AtaAnswerFromSgIo(
      RunSgIo(fd_.get(), IdentifyDeviceCdb(wrapper).View(), data, kAtaTimeoutMs));
}

PassThroughAnswer BlockDeviceChannel::ReadSmart(const SmartReadRequest& request,
                                                std::span<uint8_t, kAtaSectorBytes> data) {
  // Has to agree with the same test in SmartReadCdb: a command built as non-data must go out with
  // an empty buffer.
  const bool non_data = request.command == SmartRead::kReturnStatus;
  return AtaAnswerFromSgIo(RunSgIo(fd_.get(), SmartReadCdb(request).View(),
                                   non_data ? std::span<uint8_t>() : std::span<uint8_t>(data),
                                   kAtaTimeoutMs));
}

PassThroughAnswer BlockDeviceChannel::NvmeIdentifyController(
    std::span<uint8_t, kNvmeIdentifyBytes> data) {
  constexpr uint32_t kControllerStructure = 0x01;  // CNS
  return RunNvmeAdminRead(fd_.get(), nvme_opcode::kIdentify, 0, kControllerStructure, data);
}

PassThroughAnswer BlockDeviceChannel::NvmeHealthLog(std::span<uint8_t, kNvmeHealthLogBytes> data) {
  constexpr uint32_t kHealthLogPage = 0x02;
  constexpr uint32_t kAllNamespaces = 0xFFFFFFFF;
  // Number of dwords less one in bits 31..16, the page in bits 7..0.
  constexpr uint32_t kDwordsLessOne = kNvmeHealthLogBytes / 4 - 1;
  // With 512 bytes, 512 / 4 - 1 is 127 (7Fh), so this argument becomes 007F0002h.
  return RunNvmeAdminRead(fd_.get(), nvme_opcode::kGetLogPage, kAllNamespaces,
                          kDwordsLessOne << 16 | kHealthLogPage, data);
}

// The command block keeps only the low six bits of page, and its allocation length equals the size
// of data.
PassThroughAnswer BlockDeviceChannel::LogSense(uint8_t page,
                                               std::span<uint8_t, kLogPageBytes> data) {
  const Cdb10 cdb = LogSenseCdb(page);
  return ScsiAnswerFromSgIo(RunSgIo(fd_.get(), cdb, data, kInquiryTimeoutMs));
}

// Pass the same extended flag to registers.Lba() afterwards, since it selects between the 28-bit
// and the 48-bit reading.
PassThroughAnswer BlockDeviceChannel::ReadNativeMaxAddress(bool extended) {
  return AtaAnswerFromSgIo(
      RunSgIo(fd_.get(), ReadNativeMaxAddressCdb(extended).View(), {}, kAtaTimeoutMs));
}

}  // namespace bootlens
