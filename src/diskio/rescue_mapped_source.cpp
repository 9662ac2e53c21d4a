// SPDX-License-Identifier: Apache-2.0
#include "diskio/rescue_mapped_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "diskio/rescue_error.h"

namespace bootlens {
namespace {

// Position in the string plus one, so '?' ranks 1 and '-' ranks 4. A status not in the string,
// such as '+', ranks 0 because npos + 1 wraps to zero.
int Rank(char status) {
  return std::string_view("?*/-").find(status) + 1;
}

// A session of the image whose reads are first checked against the map.
class MappedSession : public ReadSession {
 public:
  MappedSession(const RescueMappedSource& source, std::unique_ptr<ReadSession> inner)
      : source_(source), inner_(std::move(inner)) {}

  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    // One unrescued byte refuses the whole request with no bytes delivered, so a caller wanting
    // the rescued part must ask again in smaller pieces.
    if (const int error = source_.ErrorIn(byte_offset, destination.size()); error != 0)
      return RawReadResult{error, 0};
    return inner_->ReadAt(byte_offset, destination);
  }

 private:
  // Borrowed, not owned: the source must outlive each session it opens.
  const RescueMappedSource& source_;
  std::unique_ptr<ReadSession> inner_;
};

}  // namespace

RescueMappedSource::RescueMappedSource(std::shared_ptr<const DriveSource> image,
                                       std::string map_path, RescueMap map)
    : image_(std::move(image)), map_path_(std::move(map_path)), map_(std::move(map)) {
  // Where the previous block ended. With '+' at 0 to 100 and '-' at 150 to 200, the gap gives
  // {100, 50, '?'} and then the bad block follows. The list stays sorted and free of overlap as
  // long as the map is, which the binary search in ErrorIn relies on.
  uint64_t expected = 0;
  for (const RescueMapBlock& block : map_.blocks) {
    if (block.pos > expected)
      unrescued_.push_back({expected, block.pos - expected, '?'});  // never tried
    if (block.status != '+')
      unrescued_.push_back(block);
    expected = block.End();
  }
}

int RescueMappedSource::ErrorIn(uint64_t byte_offset, uint64_t size) const {
  // Without this, an empty read inside an unrescued block would count as meeting it.
  if (size == 0)
    return 0;
  // The size is clamped so that the end cannot wrap past 64 bits and make the range look empty.
  const uint64_t end = byte_offset + std::min(size, UINT64_MAX - byte_offset);
  // The first unrescued block that ends after byte_offset.
  auto it = std::upper_bound(unrescued_.begin(), unrescued_.end(), byte_offset,
                             [](uint64_t at, const RescueMapBlock& b) { return at < b.End(); });
  char worst = 0;
  // Blocks are half-open: with '?' at 100 to 150 and '-' at 150 to 200, a read of 40 bytes at 120
  // ends at 160, meets both and reports '-', while a read at 200 meets neither.
  for (; it != unrescued_.end() && it->pos < end; ++it) {
    if (worst == 0 || Rank(it->status) > Rank(worst))
      worst = it->status;
  }
  return worst == 0 ? 0 : NotRescuedError(worst);
}

RawReadResult RescueMappedSource::ReadAt(uint64_t byte_offset,
                                         std::span<uint8_t> destination) const {
  if (const int error = ErrorIn(byte_offset, destination.size()); error != 0)
    return RawReadResult{error, 0};
  return image_->ReadAt(byte_offset, destination);
}

std::unique_ptr<ReadSession> RescueMappedSource::OpenReadSession() const {
  return std::make_unique<MappedSession>(*this, image_->OpenReadSession());
}

std::unique_ptr<ReadSession> RescueMappedSource::OpenUncachedSession(uint32_t sector_size) const {
  return std::make_unique<MappedSession>(*this, image_->OpenUncachedSession(sector_size));
}

DataRun RescueMappedSource::NextData(uint64_t byte_offset, uint64_t end) const {
  return image_->NextData(byte_offset, end);
}

RescueMappedOpen OpenWithRescueMap(std::shared_ptr<const DriveSource> image,
                                   const std::string& map_path) {
  std::ifstream in(map_path);
  if (!in)
    return {nullptr, map_path + ": cannot be read: " + std::string(std::strerror(errno))};
  RescueMapParse parsed = ParseRescueMap(in);
  if (!parsed.map)
    return {nullptr, map_path + " line " + std::to_string(parsed.line) + ": " + parsed.error};
  const SizeResult size = image->QuerySize();
  // The constructor adds no gap after the last block, so equal sizes ensure that no tail of the
  // image goes unchecked. When the size query fails, this comparison is skipped and the map is
  // accepted.
  if (size.error_number == 0 && parsed.map->End() != size.bytes) {
    return {nullptr, map_path + " covers " + std::to_string(parsed.map->End()) + " bytes, but " +
                         image->Location() + " holds " + std::to_string(size.bytes) +
                         ": not the map of this image"};
  }
  return {std::make_shared<RescueMappedSource>(std::move(image), map_path, std::move(*parsed.map)),
          ""};
}

}  // namespace bootlens
