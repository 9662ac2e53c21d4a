// SPDX-License-Identifier: Apache-2.0
#include "diskmap/file_system_probe.h"

#include <algorithm>
#include <cerrno>

#include "diskio/blkid_load_failure.h"
#include "diskio/blkid_superblock_probe.h"
#include "diskio/system_error.h"
#include "diskmap/boot_record_description.h"
#include "diskmap/exfat_description.h"

namespace bootlens {
namespace {

// The sectors at a volume's start and at its end in which libblkid looks for signatures.
constexpr uint64_t kBlkidProbeWindowSectors = 2048;

// File systems whose libblkid "UUID" is a volume serial number.
bool SerialNumbered(const std::string& type) {
  return type == "vfat" || type == "ntfs" || type == "exfat" || type == "msdos";
}

void AddBlkidAnswer(const DiskContext& disk, uint64_t start, uint64_t size,
                    SuperblockProber& prober, FileSystemInfo& info) {
  const uint64_t sectors = disk.SectorCount();
  if (start >= sectors) {
    info.probe_note = "the partition starts past the end of the disk";
    return;
  }
  const uint64_t on_disk = std::min(size, sectors - start);
  // libblkid reads the disk itself, past the reading layer: where that layer knows sectors it
  // cannot deliver (bad, or never rescued by ddrescue), what libblkid would read there is not
  // the disk's. It reads at the volume's start and near its end.
  const uint64_t window = std::min<uint64_t>(on_disk, kBlkidProbeWindowSectors);
  if (!disk.unreadable->RangesIn(start, window).empty() ||
      !disk.unreadable->RangesIn(start + on_disk - window, window).empty()) {
    info.probe_note = "libblkid not asked: sectors it would read are unreadable";
    return;
  }
  const std::optional<uint64_t> offset = disk.ByteOffset(start);
  const std::optional<uint64_t> length = disk.ByteOffset(on_disk);
  if (!offset || !length)
    return;
  const SuperblockAnswer answer = prober.Probe(*offset, *length, disk.logical_sector_size);
  if (answer.probe_error == ELIBACC) {
    info.probe_note = "libblkid could not be loaded: " + BlkidLoadFailure();
    return;
  }
  if (answer.open_error != 0 || answer.probe_error != 0) {
    info.probe_note =
        "libblkid: " + ErrnoText(answer.open_error != 0 ? answer.open_error : answer.probe_error);
    return;
  }
  if (answer.ambivalent) {
    info.probe_note = "libblkid: more than one file system signature";
    return;
  }
  if (answer.type.empty())
    return;
  info.type = answer.type;
  info.version = answer.version;
  info.label = answer.label;
  if (SerialNumbered(answer.type)) {
    if (!answer.uuid.empty())
      info.serial = answer.uuid;
  } else {
    info.uuid = answer.uuid;
  }
}

}  // namespace

FileSystemInfo ProbeFileSystem(const DiskContext& disk, uint64_t start, uint64_t size,
                               SuperblockProber* prober, ReadSession* session) {
  FileSystemInfo info;
  SectorBuffer first{};
  const RawReadResult read = session != nullptr ? disk.ReadSectors(*session, start, first)
                                                : disk.ReadSectors(start, first);
  if (read.error_number != 0) {
    info.read_error = read.error_number;
    info.read_sector = start;
    info.disk_gone = disk.unreadable->GoneError() != 0;
  } else if (!DescribeExfat(disk, start, first, info)) {
    DescribeFatOrNtfs(disk, start, first, info);
  }
  if (prober != nullptr && size > 0)
    AddBlkidAnswer(disk, start, size, *prober, info);
  return info;
}

}  // namespace bootlens
