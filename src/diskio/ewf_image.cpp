// SPDX-License-Identifier: Apache-2.0
#include <cerrno>

#include "diskio/container_image.h"
#include "diskio/ewf_library.h"

namespace bootlens {
namespace {

class EwfImage : public ContainerImage {
 public:
  EwfImage(const EwfFunctions& library, libewf_handle_t* handle, uint64_t size)
      : library_(library), handle_(handle), size_(size) {}
  ~EwfImage() override {
    library_.handle_close(handle_, nullptr);
    library_.handle_free(&handle_, nullptr);
  }
  EwfImage(const EwfImage&) = delete;
  EwfImage& operator=(const EwfImage&) = delete;

  uint64_t MediaSize() const override { return size_; }

  int ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    const ssize_t read =
        library_.handle_read_random(handle_, destination.data(), destination.size(),
                                    static_cast<off64_t>(byte_offset), nullptr);
    if (read != static_cast<ssize_t>(destination.size()))
      return EIO;
    // libewf hands out a chunk whose checksum fails as if it were good, and only lists it
    // (once: a later read of the same chunk comes from its cache unlisted). Those bytes are
    // not the disk's, whichever read brought them.
    return TouchesChecksumError(byte_offset, byte_offset + destination.size()) ? EIO : 0;
  }

 private:
  bool TouchesChecksumError(uint64_t first, uint64_t end) const {
    uint32_t count = 0;
    uint32_t sector_bytes = 0;
    if (library_.handle_get_number_of_checksum_errors(handle_, &count, nullptr) != 1 ||
        library_.handle_get_bytes_per_sector(handle_, &sector_bytes, nullptr) != 1 ||
        sector_bytes == 0)
      return count != 0;  // cannot tell where: none of what was read is trusted
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t start_sector = 0;
      uint64_t sectors = 0;
      if (library_.handle_get_checksum_error(handle_, i, &start_sector, &sectors, nullptr) != 1)
        return true;
      const uint64_t bad_first = start_sector * sector_bytes;
      const uint64_t bad_end = bad_first + sectors * sector_bytes;
      if (bad_first < end && first < bad_end)
        return true;
    }
    return false;
  }

  const EwfFunctions& library_;
  libewf_handle_t* handle_;
  uint64_t size_;
};

}  // namespace

ContainerOpening OpenEwfImage(const std::string& path) {
  const auto& loaded = Ewf();
  if (!loaded.failure.empty())
    return LibraryMissing(loaded.failure);
  const EwfFunctions& library = loaded.functions;
  libewf_error_t* error = nullptr;
  // The segment files that follow the first (.E02, .E03 ...), found by their names.
  char** segments = nullptr;
  int segment_count = 0;
  if (library.glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &segments, &segment_count,
                   &error) != 1)
    return HeaderRefused(path, ContainerFormat::kEwf, TakeLibraryError(library, error));
  libewf_handle_t* handle = nullptr;
  if (library.handle_initialize(&handle, &error) != 1) {
    library.glob_free(segments, segment_count, nullptr);
    return HeaderRefused(path, ContainerFormat::kEwf, TakeLibraryError(library, error));
  }
  const int opened =
      library.handle_open(handle, segments, segment_count, library.get_access_flags_read(), &error);
  library.glob_free(segments, segment_count, nullptr);
  size64_t size = 0;
  if (opened != 1 || library.handle_get_media_size(handle, &size, &error) != 1) {
    const std::string why = TakeLibraryError(library, error);
    if (opened == 1)
      library.handle_close(handle, nullptr);
    library.handle_free(&handle, nullptr);
    return HeaderRefused(path, ContainerFormat::kEwf, why);
  }
  return ContainerOpening{std::make_unique<EwfImage>(library, handle, size), 0, ""};
}

}  // namespace bootlens
