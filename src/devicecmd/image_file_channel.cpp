// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/image_file_channel.h"

#include <sys/stat.h>

#include <cerrno>

#include "devicecmd/drive_identity.h"

namespace bootlens {
namespace {

// Answers device requests for a disk image held as an open file. Both queries call FileSize first
// and pass its errno on if it fails; otherwise they combine the size with the path or with fixed
// values. The size is not cached, so each query sees the current one. The pass-through commands
// all return the NotSupported answer and leave the caller's buffer untouched.
constexpr uint32_t kImageSectorBytes = 512;

PassThroughAnswer NotSupported() {
  PassThroughAnswer answer;
  answer.error_number = ENOTTY;
  return answer;
}

}  // namespace

// Asks the open descriptor rather than path_, so renaming or replacing the file does not change
// which one is measured.
ImageFileChannel::FileSizeAnswer ImageFileChannel::FileSize() const {
  FileSizeAnswer size;
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) {
    size.error_number = errno;
  } else {
    size.bytes = static_cast<uint64_t>(st.st_size);
  }
  return size;
}

StorageDescriptorAnswer ImageFileChannel::QueryStorageDescriptor() {
  StorageDescriptorAnswer answer;
  const FileSizeAnswer size = FileSize();
  if (size.error_number != 0) {
    answer.error_number = size.error_number;
    return answer;
  }
  // For a path ending in "/disk.img" and 1024 bytes, the product is "disk.img" and the serial
  // "1024 bytes".
  const IdentityAnswer texts = ImageIdentityTexts(path_, size.bytes);
  StorageDescriptor& descriptor = answer.descriptor;
  descriptor.bus_type = bus_type::kFileBackedVirtual;
  descriptor.vendor = texts.vendor;
  descriptor.product = texts.product;
  descriptor.revision = texts.revision;
  descriptor.serial = texts.serial;
  return answer;
}

GeometryAnswer ImageFileChannel::QueryGeometry() {
  GeometryAnswer geometry;
  const FileSizeAnswer size = FileSize();
  if (size.error_number != 0) {
    geometry.error_number = size.error_number;
    return geometry;
  }
  geometry.media_type = media_type::kFixed;
  // The exact byte count, not rounded to sectors: a file of 1000 bytes reports 1000.
  geometry.disk_size = size.bytes;
  geometry.logical_sector_size = kImageSectorBytes;
  geometry.physical_sector_size = kImageSectorBytes;
  return geometry;
}

PassThroughAnswer ImageFileChannel::EnableSmartOperations() {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::IdentifyDevice(std::span<uint8_t, kIdentifyDataBytes>) {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::Inquiry(InquiryPage, std::span<uint8_t, kInquiryDataBytes>) {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::IdentifyDeviceVia(AtaPassThroughSize,
                                                      std::span<uint8_t, kIdentifyDataBytes>) {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::ReadSmart(const SmartReadRequest&,
                                              std::span<uint8_t, kAtaSectorBytes>) {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::NvmeIdentifyController(std::span<uint8_t, kNvmeIdentifyBytes>) {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::NvmeHealthLog(std::span<uint8_t, kNvmeHealthLogBytes>) {
  return NotSupported();
}

PassThroughAnswer ImageFileChannel::LogSense(uint8_t, std::span<uint8_t, kLogPageBytes>) {
  return NotSupported();
}

// The registers stay zero here, and Lba(false) would read them as address 0, so check error_number
// first.
PassThroughAnswer ImageFileChannel::ReadNativeMaxAddress(bool) {
  return NotSupported();
}

}  // namespace bootlens
