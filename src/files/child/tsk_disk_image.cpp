// SPDX-License-Identifier: Apache-2.0
#include "files/child/tsk_disk_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "diskio/rescue_error.h"
#include "diskio/system_error.h"
#include "files/child/disk_page_cache.h"
#include "files/child/parent_channel.h"
#include "files/file_entry_text.h"
#include "files/file_stream.h"

namespace bootlens {
namespace {

// libtsk's image record first, so that the library's pointer is also ours.
struct TskDiskImage {
  TSK_IMG_INFO info;
  const TskFunctions* tsk = nullptr;
  const DiskContext* disk = nullptr;
  std::unique_ptr<ReadSession> session;
  std::vector<uint8_t> buffer;
  ParentChannel* parent = nullptr;
  std::unique_ptr<DiskPageCache> pages;
};

// Pages of the disk kept beside libtsk's own cache: 32 MiB.
constexpr size_t kCachedPages = 8192;

void SendUnreadable(const TskDiskImage& image, uint64_t first, uint64_t count) {
  for (const UnreadableRange& range : image.disk->unreadable->RangesIn(first, count)) {
    PayloadWriter out;
    out.U64(range.first);
    out.U64(range.last);
    out.U32(static_cast<uint32_t>(range.error_number));
    image.parent->Send(FrameType::kUnreadable, out.bytes());
  }
}

// Sectors from `first` into `buffer`, through the image's read session when it has one.
RawReadResult ReadThrough(const TskDiskImage& image, uint64_t first, std::span<uint8_t> buffer) {
  return image.session ? image.disk->ReadSectors(*image.session, first, buffer)
                       : image.disk->ReadSectors(first, buffer);
}

// A whole page from the disk, unless a sector of it is known to be unreadable or fails now:
// the request is then read as it stands, so that only its own sectors can fail it.
bool FetchPage(TskDiskImage& image, uint64_t offset, std::span<uint8_t> page) {
  const DiskContext& disk = *image.disk;
  const uint64_t sector_size = disk.logical_sector_size;
  const uint64_t first = offset / sector_size;
  const uint64_t count = page.size() / sector_size;
  if (offset % sector_size != 0 || page.size() % sector_size != 0 ||
      !disk.unreadable->RangesIn(first, count).empty())
    return false;
  const RawReadResult result = ReadThrough(image, first, page);
  if (result.error_number == 0 && !result.open_failed && result.bytes_read == page.size())
    return true;
  SendUnreadable(image, first, count);
  return false;
}

ssize_t ReadDisk(TSK_IMG_INFO* info, TSK_OFF_T offset, char* destination, size_t length) {
  auto& image = *reinterpret_cast<TskDiskImage*>(info);
  const DiskContext& disk = *image.disk;
  if (offset < 0 || length == 0)
    return 0;
  if (image.pages &&
      image.pages->Read(
          static_cast<uint64_t>(offset), {reinterpret_cast<uint8_t*>(destination), length},
          [&image](uint64_t at, std::span<uint8_t> page) { return FetchPage(image, at, page); }))
    return static_cast<ssize_t>(length);
  const uint64_t sector_size = disk.logical_sector_size;
  const uint64_t first = static_cast<uint64_t>(offset) / sector_size;
  const uint64_t skip = static_cast<uint64_t>(offset) % sector_size;
  const uint64_t count = (skip + length + sector_size - 1) / sector_size;
  image.buffer.resize(count * sector_size);
  const RawReadResult result = ReadThrough(image, first, image.buffer);
  if (result.error_number == 0 && !result.open_failed) {
    const size_t usable =
        result.bytes_read > skip ? std::min<uint64_t>(result.bytes_read - skip, length) : 0;
    std::memcpy(destination, image.buffer.data() + skip, usable);
    return static_cast<ssize_t>(usable);
  }
  SendUnreadable(image, first, count);
  // The bytes before the failed sector, as a short read: libtsk reads ahead into its cache
  // from the sector it needs, and what it needs may lie before the failure. A request that
  // starts on the failed sector is an error naming it.
  const uint64_t good = result.bytes_read > skip ? result.bytes_read - skip : 0;
  if (good > 0) {
    const size_t usable = static_cast<size_t>(std::min<uint64_t>(good, length));
    std::memcpy(destination, image.buffer.data() + skip, usable);
    return static_cast<ssize_t>(usable);
  }
  const uint64_t failed = first + result.bytes_read / sector_size;
  image.tsk->error_reset();
  image.tsk->error_set_errno(TSK_ERR_IMG_READ);
  image.tsk->error_set_errstr("%s",
                              UnreadableSectorText(disk, failed, result.error_number).c_str());
  return -1;
}

void CloseDisk(TSK_IMG_INFO*) {}  // the image lives as long as the child process

void DescribeDisk(TSK_IMG_INFO*, FILE*) {}

}  // namespace

TSK_IMG_INFO* OpenTskDiskImage(const TskFunctions& tsk, const DiskContext& disk,
                               ParentChannel& parent) {
  auto* image = new TskDiskImage();
  image->tsk = &tsk;
  image->disk = &disk;
  image->session = disk.OpenReadSession();
  image->parent = &parent;
  image->pages = std::make_unique<DiskPageCache>(disk.size_bytes, kCachedPages);
  return tsk.img_open_external(image, static_cast<TSK_OFF_T>(disk.size_bytes),
                               disk.logical_sector_size, ReadDisk, CloseDisk, DescribeDisk);
}

}  // namespace bootlens
