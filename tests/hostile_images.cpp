#include "hostile_images.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/report.h"

#include "diskio/little_endian.h"

namespace bootlens::test {
namespace {

constexpr size_t kSector = 512;

struct Entry {
  uint8_t type;
  uint32_t start;
  uint32_t size;
};

void Put(std::vector<uint8_t>& image, uint64_t lba, int slot, const Entry& e) {
  const size_t at = static_cast<size_t>(lba) * kSector + 446 + 16 * static_cast<size_t>(slot - 1);
  if (at + 16 > image.size())
    return;
  image[at + 4] = e.type;
  WriteLe32(&image[at + 8], e.start);
  WriteLe32(&image[at + 12], e.size);
  image[static_cast<size_t>(lba) * kSector + 510] = 0x55;
  image[static_cast<size_t>(lba) * kSector + 511] = 0xAA;
}

std::vector<uint8_t> Blank(uint64_t sectors) {
  return std::vector<uint8_t>(sectors * kSector, 0);
}

}  // namespace

std::vector<HostileImage> HostileImages() {
  std::vector<HostileImage> images;

  {  // an extended boot record whose link leads back to itself
    auto image = Blank(64);
    Put(image, 0, 1, {0x0F, 8, 50});
    Put(image, 8, 1, {0x83, 1, 4});
    Put(image, 8, 2, {0x05, 0, 10});
    images.push_back({"self-linked chain", image});
  }
  {  // two records linking to each other, behind three primaries that point at them too
    auto image = Blank(64);
    Put(image, 0, 1, {0x0F, 8, 50});
    Put(image, 0, 2, {0x0F, 16, 40});
    Put(image, 0, 3, {0x05, 8, 50});
    Put(image, 0, 4, {0x0F, 16, 1});
    Put(image, 8, 1, {0x07, 1, 4});
    Put(image, 8, 2, {0x05, 8, 10});
    Put(image, 16, 1, {0x0C, 1, 4});
    Put(image, 16, 2, {0x05, 0, 10});
    images.push_back({"mutually linked chain", image});
  }
  {  // ten thousand records, each linking to the next sector
    constexpr uint32_t kRecords = 10000;
    auto image = Blank(kRecords + 8);
    Put(image, 0, 1, {0x0F, 1, kRecords + 4});
    for (uint32_t i = 0; i < kRecords; ++i) {
      Put(image, 1 + i, 1, {0x83, 1, 1});
      Put(image, 1 + i, 2, {0x05, i + 1, 1});
    }
    images.push_back({"chain of 10000 records", image});
  }
  {  // starts, sizes and links at FFFFFFFFh
    auto image = Blank(16);
    Put(image, 0, 1, {0x0F, 0xFFFFFFFF, 0xFFFFFFFF});
    Put(image, 0, 2, {0x07, 0xFFFFFFFF, 0xFFFFFFFF});
    Put(image, 0, 3, {0x0F, 4, 0xFFFFFFFF});
    Put(image, 0, 4, {0x06, 0xFFFFFFF0, 0x20});
    Put(image, 4, 1, {0x83, 0xFFFFFFFF, 0xFFFFFFFF});
    Put(image, 4, 2, {0x05, 0xFFFFFFFF, 0xFFFFFFFF});
    images.push_back({"addresses at FFFFFFFFh", image});
  }
  {  // partitions whose ends lie past 2^32 sectors, overlapping each other
    auto image = Blank(8);
    Put(image, 0, 1, {0x07, 0x80000000, 0xFFFFFFFF});
    Put(image, 0, 2, {0x0C, 0xF0000000, 0xFFFFFFFF});
    Put(image, 0, 3, {0x0F, 0xFFFFFF00, 0xFFFFFFFF});
    images.push_back({"ends past 2^32 sectors", image});
  }
  {  // a chain whose last record lies in a short last sector
    auto image = Blank(12);
    Put(image, 0, 1, {0x0F, 4, 100});
    Put(image, 4, 1, {0x83, 1, 2});
    Put(image, 4, 2, {0x05, 7, 4});
    Put(image, 11, 1, {0x83, 1, 2});
    image.resize(11 * kSector + 300);
    images.push_back({"truncated last sector", image});
  }
  images.push_back({"zero-length image", {}});
  images.push_back({"511-byte image", std::vector<uint8_t>(511, 0x55)});
  {  // a valid table over boot records full of FFh
    auto image = Blank(64);
    std::fill(image.begin() + kSector, image.end(), 0xFF);
    Put(image, 0, 1, {0x06, 4, 8});
    Put(image, 0, 2, {0x07, 12, 8});
    Put(image, 0, 3, {0x0B, 20, 8});
    Put(image, 0, 4, {0x0F, 28, 30});
    images.push_back({"boot records full of FFh", image});
  }
  images.push_back({"every byte FFh", std::vector<uint8_t>(64 * kSector, 0xFF)});
  return images;
}

void WriteImageFile(const std::string& path, const HostileImage& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.bytes.data()),
            static_cast<std::streamsize>(image.bytes.size()));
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
