#include "diskio/sector_read.h"

#include <cerrno>
#include <stdexcept>

#include "diskio/drive_catalogue.h"
#include "diskio/system_error.h"

namespace bootlens {

void ReadSectorLBA(SectorBuffer& buffer, int32_t drive_number, uint16_t sector_size, int64_t lba,
                   TSectorReadResult& result) {
  result = TSectorReadResult{};
  if (drive_number < 0 || drive_number > 255 || lba < 0) {
    result.ErrorCode = -1;
    return;
  }
  const auto drive = ActiveCatalogue().Find(drive_number);
  if (drive == nullptr) {
    result.ErrorCode = SystemErrorFromErrno(ENOENT);
    return;
  }
  int64_t byte_offset = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(sector_size), lba, &byte_offset)) {
    throw std::overflow_error("sector offset overflows 64 bits");
  }
  const RawReadResult raw = drive->ReadAt(static_cast<uint64_t>(byte_offset), buffer);
  result.BytesRead = raw.bytes_read;
  result.ErrorCode = SystemErrorFromErrno(raw.error_number);
}

}  // namespace bootlens
