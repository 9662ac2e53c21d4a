// SPDX-License-Identifier: Apache-2.0
#include "boot/fat_volume.h"

#include <algorithm>
#include <unordered_set>

#include "bootsector/fat_boot_record.h"
#include "diskio/little_endian.h"
#include "diskio/system_error.h"
#include "partitions/gpt_entry.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Turns a FAT boot record into a checked layout, then uses that layout to find FAT entries,
// clusters and directory entries on the disk. OpenFatVolume has to come first, as the other
// functions rely on the sizes it checked. Directories and file starts share ReadChain, which reads
// a cluster and then asks NextCluster for the following one; directory bytes go on to
// ParseDirectory. No state is kept between calls.
constexpr size_t kEntryBytes = 32;
constexpr size_t kMaxDirectoryBytes = 65536 * kEntryBytes;
constexpr uint8_t kAttributeDirectory = 0x10;
constexpr uint8_t kAttributeVolumeLabel = 0x08;
constexpr uint8_t kAttributeLongName = 0x0F;

bool PowerOfTwo(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// The FAT's entry for `cluster`, from the first FAT; nullopt when it cannot be read.
std::optional<uint32_t> NextCluster(const DiskContext& disk, const FatVolume& volume,
                                    uint32_t cluster) {
  // The first FAT directly follows the reserved sectors. `cluster` is not checked here, so callers
  // test it with IsDataCluster first.
  const uint64_t fat_byte =
      volume.start_byte + static_cast<uint64_t>(volume.reserved_sectors) * volume.bytes_per_sector;
  uint8_t bytes[4] = {};
  if (volume.fat_bits == 12) {
    // FAT12 packs two entries into three bytes, so an entry starts at 1.5 times its number,
    // rounded down. Cluster 4 starts at byte 6 and takes the low 12 bits of the pair; cluster 5
    // starts at byte 7 and takes the high 12.
    const uint64_t offset = cluster + cluster / 2;
    if (disk.ReadBytes(fat_byte + offset, std::span(bytes, 2)).error_number != 0)
      return std::nullopt;
    const uint16_t pair = ReadLe16(bytes);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
  }
  const size_t width = volume.fat_bits == 16 ? 2 : 4;
  if (disk.ReadBytes(fat_byte + static_cast<uint64_t>(cluster) * width, std::span(bytes, width))
          .error_number != 0)
    return std::nullopt;
  // The top four bits of a FAT32 entry are reserved. Left in, they could push a valid link out of
  // range and end the chain early.
  return width == 2 ? ReadLe16(bytes) : ReadLe32(bytes) & 0x0FFFFFFF;
}

// Cluster numbers start at 2, so a volume of 100 clusters has 2 to 101. Free, bad and end marks
// all fall outside that range, which is how ReadChain stops without knowing the marks of each FAT
// width.
bool IsDataCluster(const FatVolume& volume, uint32_t cluster) {
  return cluster >= 2 && cluster < volume.cluster_count + 2;
}

// Needs a cluster of at least 2, or the subtraction wraps. With the data at sector 100 and 8
// sectors per cluster, cluster 5 starts at sector 100 + 3 * 8 = 124 of the volume.
uint64_t ClusterByte(const FatVolume& volume, uint32_t cluster) {
  return volume.start_byte + (volume.first_data_sector +
                              static_cast<uint64_t>(cluster - 2) * volume.sectors_per_cluster) *
                                 volume.bytes_per_sector;
}

// The bytes of a cluster chain, bounded by `limit`: each cluster of the volume at most once,
// so a chain that loops back ends where it would repeat.
std::optional<std::vector<uint8_t>> ReadChain(const DiskContext& disk, const FatVolume& volume,
                                              uint32_t cluster, size_t limit, std::string& error) {
  std::vector<uint8_t> bytes;
  std::unordered_set<uint32_t> seen;
  while (IsDataCluster(volume, cluster) && bytes.size() < limit && seen.insert(cluster).second) {
    const size_t old_size = bytes.size();
    // The last piece is cut to what `limit` leaves: with 4096-byte clusters and a limit of 5000,
    // the second read takes 904 bytes.
    bytes.resize(old_size + std::min<uint64_t>(volume.ClusterBytes(), limit - old_size));
    const RawReadResult read =
        disk.ReadBytes(ClusterByte(volume, cluster), std::span(bytes).subspan(old_size));
    if (read.error_number != 0) {
      error = "cluster " + Dec(cluster) + " could not be read: " + ErrnoText(read.error_number);
      return std::nullopt;
    }
    const std::optional<uint32_t> next = NextCluster(disk, volume, cluster);
    if (!next) {
      error = "the FAT entry of cluster " + Dec(cluster) + " could not be read";
      return std::nullopt;
    }
    cluster = *next;
  }
  return bytes;
}

// The 8.3 name of a short entry, with the lower-case flags Windows keeps at 0Ch.
std::string ShortName(const uint8_t* entry) {
  auto part = [](const uint8_t* p, size_t n, bool lower) {
    std::string text(reinterpret_cast<const char*>(p), n);
    text.erase(text.find_last_not_of(' ') + 1);
    if (lower)
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  std::string name = part(entry, 8, (entry[0x0C] & 0x08) != 0);
  // A first byte of E5h marks a deleted entry, so a name that really starts with E5h is stored
  // with 05h instead.
  if (!name.empty() && name[0] == '\x05')
    name[0] = '\xE5';
  const std::string extension = part(entry + 8, 3, (entry[0x0C] & 0x10) != 0);
  return extension.empty() ? name : name + "." + extension;
}

// The sum is rotated right by one bit before each name byte is added, modulo 256: 01h becomes 80h,
// and adding 41h gives C1h. Long-name parts store this value to show which short entry they belong
// to.
uint8_t ShortNameChecksum(const uint8_t* entry) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
  return sum;
}

// Long-name parts precede their short entry, so `long_name` gathers them over several turns of the
// loop. Deleted entries and labels clear it, so that it cannot attach to a later file.
std::vector<FatDirectoryEntry> ParseDirectory(std::span<const uint8_t> bytes) {
  std::vector<FatDirectoryEntry> entries;
  std::vector<uint8_t> long_name;  // UTF-16LE, in name order
  int long_checksum = -1;
  for (size_t offset = 0; offset + kEntryBytes <= bytes.size(); offset += kEntryBytes) {
    const uint8_t* entry = bytes.data() + offset;
    if (entry[0] == 0x00)
      break;
    if (entry[0] == 0xE5) {
      long_name.clear();
      continue;
    }
    // Has to come before the volume label test, because 0Fh includes the label bit and the part
    // would be dropped as a label.
    if ((entry[0x0B] & 0x3F) == kAttributeLongName) {
      // Long-name parts come last part first; each holds 13 UTF-16 units.
      if ((entry[0] & 0x40) != 0)
        long_name.clear();
      std::vector<uint8_t> part(entry + 1, entry + 11);
      part.insert(part.end(), entry + 14, entry + 26);
      part.insert(part.end(), entry + 28, entry + 32);
      long_name.insert(long_name.begin(), part.begin(), part.end());
      long_checksum = entry[0x0D];
      continue;
    }
    if ((entry[0x0B] & kAttributeVolumeLabel) != 0) {
      long_name.clear();
      continue;
    }
    FatDirectoryEntry item;
    // A checksum that differs means the long name was left behind by another entry, so the short
    // name is used.
    item.name = !long_name.empty() && long_checksum == ShortNameChecksum(entry)
                    ? Utf16LeToUtf8(long_name)
                    : ShortName(entry);
    long_name.clear();
    item.directory = (entry[0x0B] & kAttributeDirectory) != 0;
    item.first_cluster =
        static_cast<uint32_t>(ReadLe16(entry + 0x14)) << 16 | ReadLe16(entry + 0x1A);
    item.size = ReadLe32(entry + 0x1C);
    if (item.name != "." && item.name != "..")
      entries.push_back(std::move(item));
  }
  return entries;
}

}  // namespace

// The fields are copied first and checked afterwards. The order of the checks matters: the
// divisions need nonzero sector and cluster sizes, and the volume is returned only after the last
// test.
FatVolumeResult OpenFatVolume(const DiskContext& disk, uint64_t start) {
  const std::optional<uint64_t> start_byte = disk.ByteOffset(start);
  SectorBuffer sector{};
  if (!start_byte)
    return {std::nullopt, "the volume starts past the disk's addresses"};
  if (const RawReadResult read = disk.ReadBytes(*start_byte, sector); read.error_number != 0)
    return {std::nullopt, "its boot record at sector " + Dec(start) +
                              " could not be read: " + ErrnoText(read.error_number)};
  const FatBootRecord record = DecodeFatBootRecord(sector);
  const BiosParameterBlock& bpb = record.bpb;
  FatVolume volume;
  volume.start_byte = *start_byte;
  volume.bytes_per_sector = bpb.bytes_per_sector;
  volume.sectors_per_cluster = bpb.sectors_per_cluster;
  volume.reserved_sectors = bpb.reserved_sectors;
  volume.fat_count = bpb.fat_count;
  volume.root_entries = bpb.root_entries;
  volume.fat_sectors =
      bpb.sectors_per_fat_16 != 0 ? bpb.sectors_per_fat_16 : record.fat32.sectors_per_fat;
  volume.total_sectors = bpb.total_sectors_16 != 0 ? bpb.total_sectors_16 : bpb.total_sectors_32;
  if (sector[510] != 0x55 || sector[511] != 0xAA)
    return {std::nullopt, "its boot record has no 55h AAh signature"};
  if (!PowerOfTwo(volume.bytes_per_sector) || volume.bytes_per_sector < 512 ||
      volume.bytes_per_sector > 4096)
    return {std::nullopt, "bytes per sector " + Dec(volume.bytes_per_sector)};
  if (!PowerOfTwo(volume.sectors_per_cluster))
    return {std::nullopt, "sectors per cluster " + Dec(volume.sectors_per_cluster)};
  if (volume.reserved_sectors == 0 || volume.fat_count == 0 || volume.fat_sectors == 0)
    return {std::nullopt, "no reserved sectors or no FAT"};
  // Rounds up to whole sectors: 512 entries take 16384 bytes, or 32 sectors of 512.
  const uint64_t root_sectors =
      (static_cast<uint64_t>(volume.root_entries) * kEntryBytes + volume.bytes_per_sector - 1) /
      volume.bytes_per_sector;
  volume.first_data_sector = volume.reserved_sectors +
                             static_cast<uint64_t>(volume.fat_count) * volume.fat_sectors +
                             root_sectors;
  if (volume.total_sectors <= volume.first_data_sector)
    return {std::nullopt, "no room for data after its FATs"};
  const uint64_t clusters =
      (volume.total_sectors - volume.first_data_sector) / volume.sectors_per_cluster;
  // The cap keeps the highest cluster number at 0FFFFFF6h, just below FAT32's bad-cluster mark, so
  // IsDataCluster never takes a mark for a cluster.
  volume.cluster_count = static_cast<uint32_t>(std::min<uint64_t>(clusters, 0x0FFFFFF5));
  volume.fat_bits = volume.cluster_count < 4085 ? 12 : volume.cluster_count < 65525 ? 16 : 32;
  if (volume.fat_bits == 32) {
    volume.root_cluster = record.fat32.root_cluster;
    if (!IsDataCluster(volume, volume.root_cluster))
      return {std::nullopt, "root directory cluster " + Dec(volume.root_cluster)};
  } else if (volume.root_entries == 0) {
    return {std::nullopt, "no root directory entries"};
  }
  return {volume, {}};
}

std::optional<uint32_t> ReadFatEntry(const DiskContext& disk, const FatVolume& volume,
                                     uint32_t cluster) {
  if (!IsDataCluster(volume, cluster))
    return std::nullopt;
  return NextCluster(disk, volume, cluster);
}

// With 4096-byte clusters, a byte 5000 past the start of the data area has index 1 and lies in
// cluster 3. The boot record, the FATs and a fixed root directory come before that area and belong
// to no cluster.
std::optional<uint32_t> ClusterHolding(const FatVolume& volume, uint64_t byte) {
  const uint64_t data_byte = volume.start_byte + volume.first_data_sector * volume.bytes_per_sector;
  if (byte < data_byte || volume.ClusterBytes() == 0)
    return std::nullopt;
  const uint64_t index = (byte - data_byte) / volume.ClusterBytes();
  if (index >= volume.cluster_count)
    return std::nullopt;
  return static_cast<uint32_t>(index + 2);
}

FatDirectory ReadFatDirectory(const DiskContext& disk, const FatVolume& volume, uint32_t cluster) {
  FatDirectory directory;
  if (cluster == 0 && volume.fat_bits != 32) {
    // FAT12/16 keep the root directory in a fixed run of sectors after the FATs.
    std::vector<uint8_t> bytes(static_cast<size_t>(volume.root_entries) * kEntryBytes);
    const uint64_t root_byte =
        volume.start_byte +
        (volume.reserved_sectors + static_cast<uint64_t>(volume.fat_count) * volume.fat_sectors) *
            volume.bytes_per_sector;
    if (const RawReadResult read = disk.ReadBytes(root_byte, bytes); read.error_number != 0) {
      directory.error = "the root directory could not be read: " + ErrnoText(read.error_number);
      return directory;
    }
    directory.entries = ParseDirectory(bytes);
    return directory;
  }
  const uint32_t first = cluster == 0 ? volume.root_cluster : cluster;
  const std::optional<std::vector<uint8_t>> bytes =
      ReadChain(disk, volume, first, kMaxDirectoryBytes, directory.error);
  if (bytes)
    directory.entries = ParseDirectory(*bytes);
  return directory;
}

std::optional<std::vector<uint8_t>> ReadFatFileStart(const DiskContext& disk,
                                                     const FatVolume& volume,
                                                     const FatDirectoryEntry& file, size_t count) {
  std::string error;
  // Stopping at the file's size keeps the unused rest of its last cluster out of the result. An
  // empty file gives an empty vector, not nullopt.
  std::optional<std::vector<uint8_t>> bytes =
      ReadChain(disk, volume, file.first_cluster, std::min<size_t>(count, file.size), error);
  return bytes;
}

}  // namespace bootlens
