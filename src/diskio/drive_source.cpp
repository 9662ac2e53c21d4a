// SPDX-License-Identifier: Apache-2.0
#include "diskio/drive_source.h"

namespace bootlens {
namespace {

// Supplies default sessions by forwarding each read to the source's ReadAt; the uncached kind
// ignores the sector size and opens an ordinary session.
class ReadAtSession : public ReadSession {
 public:
  explicit ReadAtSession(const DriveSource& source) : source_(source) {}
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    return source_.ReadAt(byte_offset, destination);
  }

 private:
  // Held by reference, so the source must outlive the session.
  const DriveSource& source_;
};

}  // namespace

std::unique_ptr<ReadSession> DriveSource::OpenReadSession() const {
  return std::make_unique<ReadAtSession>(*this);
}

std::unique_ptr<ReadSession> DriveSource::OpenUncachedSession(uint32_t) const {
  return OpenReadSession();
}

}  // namespace bootlens
