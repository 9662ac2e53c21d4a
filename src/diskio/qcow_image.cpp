// SPDX-License-Identifier: Apache-2.0
#include <cerrno>
#include <vector>

#include "diskio/container_image.h"
#include "diskio/qcow_library.h"

namespace bootlens {
namespace {

class QcowImage : public ContainerImage {
 public:
  QcowImage(const QcowFunctions& library, libqcow_file_t* file, uint64_t size)
      : library_(library), file_(file), size_(size) {}
  ~QcowImage() override {
    library_.file_close(file_, nullptr);
    library_.file_free(&file_, nullptr);
  }
  QcowImage(const QcowImage&) = delete;
  QcowImage& operator=(const QcowImage&) = delete;

  uint64_t MediaSize() const override { return size_; }

  int ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    const ssize_t read = library_.file_read_buffer_at_offset(
        file_, destination.data(), destination.size(), static_cast<off64_t>(byte_offset), nullptr);
    return read == static_cast<ssize_t>(destination.size()) ? 0 : EIO;
  }

 private:
  const QcowFunctions& library_;
  libqcow_file_t* file_;
  uint64_t size_;
};

// The backing file the image names, or empty when it stands on its own.
std::string BackingFile(const QcowFunctions& library, libqcow_file_t* file) {
  size_t size = 0;
  if (library.file_get_utf8_backing_filename_size(file, &size, nullptr) != 1 || size == 0)
    return "";
  std::vector<uint8_t> name(size + 1, 0);
  if (library.file_get_utf8_backing_filename(file, name.data(), name.size(), nullptr) != 1)
    return "(unnamed)";
  return std::string(reinterpret_cast<const char*>(name.data()));
}

}  // namespace

ContainerOpening OpenQcowImage(const std::string& path) {
  const auto& loaded = Qcow();
  if (!loaded.failure.empty())
    return LibraryMissing(loaded.failure);
  const QcowFunctions& library = loaded.functions;
  libqcow_file_t* file = nullptr;
  libqcow_error_t* error = nullptr;
  if (library.file_initialize(&file, &error) != 1)
    return HeaderRefused(path, ContainerFormat::kQcow2, TakeLibraryError(library, error));
  if (library.file_open(file, path.c_str(), library.get_access_flags_read(), &error) != 1) {
    library.file_free(&file, nullptr);
    return HeaderRefused(path, ContainerFormat::kQcow2, TakeLibraryError(library, error));
  }
  size64_t size = 0;
  if (library.file_get_media_size(file, &size, &error) != 1) {
    const std::string why = TakeLibraryError(library, error);
    library.file_close(file, nullptr);
    library.file_free(&file, nullptr);
    return HeaderRefused(path, ContainerFormat::kQcow2, why);
  }
  if (const std::string backing = BackingFile(library, file); !backing.empty()) {
    library.file_close(file, nullptr);
    library.file_free(&file, nullptr);
    return NeedsOtherFile(path, "backing file", backing);
  }
  return ContainerOpening{std::make_unique<QcowImage>(library, file, size), 0, ""};
}

}  // namespace bootlens
