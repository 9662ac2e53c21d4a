// SPDX-License-Identifier: Apache-2.0
#include "diskio/container_format.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "diskio/posix_read.h"
#include "oscommon/unique_fd.h"

namespace bootlens {
namespace {

// Recognises a disk container by its signature bytes and gives each format its name.
// DetectContainerFormat matches the first 512 bytes against the known signatures, and looks for a
// VHD footer in the last 512 only when none fits. A path that cannot be opened, one that is no
// regular file and a file without a match all give kNone, so the answer alone does not tell them
// apart.
constexpr size_t kProbeBytes = 512;

// The size test comes first, so that memcmp does not run past a short read.
bool StartsWith(std::span<const uint8_t> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

ContainerFormat FormatOfHead(std::span<const uint8_t> head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "QFI\xfb"sv))
    return ContainerFormat::kQcow2;
  if (StartsWith(head, "KDMV"sv) || StartsWith(head, "# Disk DescriptorFile"sv))
    return ContainerFormat::kVmdk;
  if (StartsWith(head, "vhdxfile"sv))
    return ContainerFormat::kVhdx;
  if (StartsWith(head, "conectix"sv))  // a dynamic VHD's copy of its footer
    return ContainerFormat::kVhd;
  // The sv suffix keeps the final NUL as part of the signature; a plain C string would end before
  // it.
  if (StartsWith(head, "EVF\x09\x0d\x0a\xff\x00"sv))
    return ContainerFormat::kEwf;
  return ContainerFormat::kNone;
}

}  // namespace

std::string ContainerFormatName(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::kNone:
      return "";
    case ContainerFormat::kQcow2:
      return "qcow2";
    case ContainerFormat::kVmdk:
      return "vmdk";
    case ContainerFormat::kVhd:
      return "vhd";
    case ContainerFormat::kVhdx:
      return "vhdx";
    case ContainerFormat::kEwf:
      return "e01";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "";
}

ContainerFormat DetectContainerFormat(const std::string& path) {
  UniqueFd fd = OpenDiskReadOnly(path);
  if (!fd.valid())
    return ContainerFormat::kNone;
  struct stat st {};
  // A block device is a disk, whatever its first bytes say.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return ContainerFormat::kNone;
  std::array<uint8_t, kProbeBytes> bytes{};
  const RawReadResult head = ReadFullyAt(fd.get(), 0, bytes);
  // Limited to the bytes read, so a file shorter than 512 bytes is not matched against the array's
  // zero padding.
  const ContainerFormat format =
      FormatOfHead(std::span<const uint8_t>(bytes.data(), head.bytes_read));
  if (format != ContainerFormat::kNone)
    return format;
  // A fixed VHD is the raw disk followed by its 512-byte footer.
  const auto size = static_cast<uint64_t>(st.st_size);
  // Head and footer need a block each: at 1024 bytes the footer is read from offset 512.
  if (size < 2 * kProbeBytes)
    return ContainerFormat::kNone;
  const RawReadResult tail = ReadFullyAt(fd.get(), size - kProbeBytes, bytes);
  if (tail.error_number == 0 && StartsWith(bytes, "conectix"))
    return ContainerFormat::kVhd;
  return ContainerFormat::kNone;
}

}  // namespace bootlens
