// SPDX-License-Identifier: Apache-2.0
#include "hostile_images.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "cli/report.h"

#include "diskio/little_endian.h"
#include "partitions/crc32.h"
#include "test_disk_image.h"

namespace bootlens::test {
namespace {

constexpr size_t kSector = 512;

// A partition entry of a type, start and size: all that these disks set.
EntrySpec Entry(uint8_t type, uint32_t start, uint32_t size) {
  return {.type = type, .start = start, .size = size};
}

// The size of a GPT disk: `sectors` sectors of `sector_size` bytes.
struct GptLayout {
  uint32_t sector_size = 512;
  uint64_t sectors = 128;
};

void PutGptHeader(std::vector<uint8_t>& image, const GptLayout& layout, uint64_t at, uint64_t other,
                  uint64_t entries_lba, uint32_t entries_crc) {
  uint8_t* h = &image[at * layout.sector_size];
  std::memcpy(h, "EFI PART", 8);
  WriteLe32(h + 8, 0x00010000);
  WriteLe32(h + 12, 92);
  WriteLe64(h + 24, at);
  WriteLe64(h + 32, other);
  const uint64_t array_sectors = 128 * 128 / layout.sector_size;
  WriteLe64(h + 40, 2 + array_sectors);
  WriteLe64(h + 48, layout.sectors - 2 - array_sectors);
  for (int i = 0; i < 16; ++i)
    h[56 + i] = static_cast<uint8_t>(0xA0 + i);
  WriteLe64(h + 72, entries_lba);
  WriteLe32(h + 80, 128);
  WriteLe32(h + 84, 128);
  WriteLe32(h + 88, entries_crc);
  WriteLe32(h + 16, 0);
  WriteLe32(h + 16, Crc32({h, 92}));
}

// Sets the header CRC of the header at `lba` again after a change.
void Recrc(std::vector<uint8_t>& image, uint32_t sector_size, uint64_t lba) {
  uint8_t* h = &image[lba * sector_size];
  const uint32_t size = std::min<uint32_t>(ReadLe32(h + 12), sector_size);
  WriteLe32(h + 16, 0);
  WriteLe32(h + 16, Crc32({h, size}));
}

// A valid GPT disk with a protective MBR, both headers and both arrays of 128 entries; entry 1
// is a Linux filesystem over sectors 40 to 49.
std::vector<uint8_t> GptDisk(const GptLayout& layout) {
  std::vector<uint8_t> image(layout.sectors * layout.sector_size, 0);
  const uint64_t last = layout.sectors - 1;
  const SectorBuffer protective =
      MbrSector({{.type = 0xEE, .start = 1, .size = static_cast<uint32_t>(last)}});
  std::copy(protective.begin(), protective.end(), image.begin());
  // 128 entries of 128 bytes: 32 sectors of 512 bytes, 4 of 4096.
  std::vector<uint8_t> array(128 * 128, 0);
  const uint8_t linux_fs[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
  std::memcpy(array.data(), linux_fs, 16);
  array[16] = 0x01;
  WriteLe64(&array[32], 40);
  WriteLe64(&array[40], 49);
  const uint32_t array_crc = Crc32(array);
  const uint64_t array_sectors = array.size() / layout.sector_size;
  std::copy(array.begin(), array.end(), image.begin() + 2 * layout.sector_size);
  const uint64_t backup_array = last - array_sectors;
  std::copy(array.begin(), array.end(),
            image.begin() + static_cast<std::ptrdiff_t>(backup_array * layout.sector_size));
  PutGptHeader(image, layout, 1, last, 2, array_crc);
  PutGptHeader(image, layout, last, 1, backup_array, array_crc);
  return image;
}

}  // namespace

std::vector<HostileImage> HostileGptImages() {
  std::vector<HostileImage> images;
  const GptLayout small;
  {
    auto image = GptDisk(small);
    image[512 + 16] ^= 0xFF;
    images.push_back({"GPT header CRC wrong", image});
  }
  {
    auto image = GptDisk(small);
    image[2 * 512 + 40] ^= 0x01;  // entry 1's last LBA, under the array CRC
    images.push_back({"GPT array CRC wrong", image});
  }
  {
    auto image = GptDisk(small);
    WriteLe32(&image[512 + 80], 0xFFFFFFFF);
    Recrc(image, 512, 1);
    images.push_back({"GPT of 2^32-1 entries", image});
  }
  {
    auto image = GptDisk(small);
    WriteLe32(&image[512 + 80], 0);
    Recrc(image, 512, 1);
    images.push_back({"GPT of no entries", image});
  }
  {
    auto image = GptDisk(small);
    WriteLe32(&image[512 + 84], 0);
    Recrc(image, 512, 1);
    images.push_back({"GPT entry size 0", image});
  }
  {
    auto image = GptDisk(small);
    WriteLe32(&image[512 + 84], 1024 * 1024);
    Recrc(image, 512, 1);
    images.push_back({"GPT entries of 1 MiB", image});
  }
  {
    auto image = GptDisk(small);
    WriteLe32(&image[512 + 12], 4096);
    images.push_back({"GPT header size past the sector", image});
  }
  {
    auto image = GptDisk(small);
    WriteLe64(&image[512 + 32], 0xFFFFFFFFFFFFFFF0);
    Recrc(image, 512, 1);
    images.push_back({"GPT backup LBA past the end", image});
  }
  {  // entries that reach past the disk, and the array CRC set to match
    auto image = GptDisk(small);
    WriteLe64(&image[2 * 512 + 40], 0xFFFFFFFFFFFFFF00);
    WriteLe32(&image[512 + 88], Crc32({&image[2 * 512], 128 * 128}));
    Recrc(image, 512, 1);
    images.push_back({"GPT entry past the end", image});
  }
  {  // a header claiming its array lies past the end of the disk
    auto image = GptDisk(small);
    WriteLe64(&image[512 + 72], 0x7FFFFFFFFFFFFFFF);
    Recrc(image, 512, 1);
    images.push_back({"GPT array past the end", image});
  }
  images.push_back({"GPT on 4096-byte sectors", GptDisk({4096, 64})});
  {  // both copies gone bad: nothing to list
    auto image = GptDisk(small);
    image[512 + 16] ^= 0xFF;
    image[(small.sectors - 1) * 512 + 16] ^= 0xFF;
    images.push_back({"GPT both headers CRC wrong", image});
  }
  return images;
}

std::vector<HostileImage> HostileImages() {
  std::vector<HostileImage> images;

  {  // an extended boot record whose link leads back to itself
    DiskBytes image(64);
    image.PutEntry(0, 1, Entry(0x0F, 8, 50));
    image.PutEntry(8, 1, Entry(0x83, 1, 4));
    image.PutEntry(8, 2, Entry(0x05, 0, 10));
    images.push_back({"self-linked chain", image.bytes()});
  }
  {  // two records linking to each other, behind three primaries that point at them too
    DiskBytes image(64);
    image.PutEntry(0, 1, Entry(0x0F, 8, 50));
    image.PutEntry(0, 2, Entry(0x0F, 16, 40));
    image.PutEntry(0, 3, Entry(0x05, 8, 50));
    image.PutEntry(0, 4, Entry(0x0F, 16, 1));
    image.PutEntry(8, 1, Entry(0x07, 1, 4));
    image.PutEntry(8, 2, Entry(0x05, 8, 10));
    image.PutEntry(16, 1, Entry(0x0C, 1, 4));
    image.PutEntry(16, 2, Entry(0x05, 0, 10));
    images.push_back({"mutually linked chain", image.bytes()});
  }
  {  // ten thousand records, each linking to the next sector
    constexpr uint32_t kRecords = 10000;
    DiskBytes image(kRecords + 8);
    image.PutEntry(0, 1, Entry(0x0F, 1, kRecords + 4));
    for (uint32_t i = 0; i < kRecords; ++i) {
      image.PutEntry(1 + i, 1, Entry(0x83, 1, 1));
      image.PutEntry(1 + i, 2, Entry(0x05, i + 1, 1));
    }
    images.push_back({"chain of 10000 records", image.bytes()});
  }
  {  // starts, sizes and links at FFFFFFFFh
    DiskBytes image(16);
    image.PutEntry(0, 1, Entry(0x0F, 0xFFFFFFFF, 0xFFFFFFFF));
    image.PutEntry(0, 2, Entry(0x07, 0xFFFFFFFF, 0xFFFFFFFF));
    image.PutEntry(0, 3, Entry(0x0F, 4, 0xFFFFFFFF));
    image.PutEntry(0, 4, Entry(0x06, 0xFFFFFFF0, 0x20));
    image.PutEntry(4, 1, Entry(0x83, 0xFFFFFFFF, 0xFFFFFFFF));
    image.PutEntry(4, 2, Entry(0x05, 0xFFFFFFFF, 0xFFFFFFFF));
    images.push_back({"addresses at FFFFFFFFh", image.bytes()});
  }
  {  // partitions whose ends lie past 2^32 sectors, overlapping each other
    DiskBytes image(8);
    image.PutEntry(0, 1, Entry(0x07, 0x80000000, 0xFFFFFFFF));
    image.PutEntry(0, 2, Entry(0x0C, 0xF0000000, 0xFFFFFFFF));
    image.PutEntry(0, 3, Entry(0x0F, 0xFFFFFF00, 0xFFFFFFFF));
    images.push_back({"ends past 2^32 sectors", image.bytes()});
  }
  {  // a chain whose last record lies in a short last sector
    DiskBytes image(12);
    image.PutEntry(0, 1, Entry(0x0F, 4, 100));
    image.PutEntry(4, 1, Entry(0x83, 1, 2));
    image.PutEntry(4, 2, Entry(0x05, 7, 4));
    image.PutEntry(11, 1, Entry(0x83, 1, 2));
    auto bytes = image.bytes();
    bytes.resize(11 * kSector + 300);
    images.push_back({"truncated last sector", bytes});
  }
  images.push_back({"zero-length image", {}});
  images.push_back({"511-byte image", std::vector<uint8_t>(511, 0x55)});
  {  // a valid table over boot records full of FFh
    DiskBytes image(64, 0xFF);
    image.PutSector(0, SectorBuffer{});
    image.PutEntry(0, 1, Entry(0x06, 4, 8));
    image.PutEntry(0, 2, Entry(0x07, 12, 8));
    image.PutEntry(0, 3, Entry(0x0B, 20, 8));
    image.PutEntry(0, 4, Entry(0x0F, 28, 30));
    images.push_back({"boot records full of FFh", image.bytes()});
  }
  images.push_back({"every byte FFh", std::vector<uint8_t>(64 * kSector, 0xFF)});
  for (auto& gpt : HostileGptImages())
    images.push_back(std::move(gpt));
  return images;
}

HostileImage HostileImageNamed(const std::string& name) {
  for (auto& image : HostileImages()) {
    if (image.name == name)
      return std::move(image);
  }
  throw std::out_of_range("no hostile image is named " + name);
}

std::vector<ReportOutcome> RunEveryPartitionReport() {
  std::vector<ReportOutcome> outcomes;
  for (int partition = 1; partition <= 4; ++partition) {
    ReportOptions options;
    options.partition = partition;
    options.partition_given = true;
    options.boot_record = true;
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunReport(options, out, err);
    outcomes.push_back({status, out.str()});
  }
  return outcomes;
}

}  // namespace bootlens::test
