// SPDX-License-Identifier: Apache-2.0
#include <cerrno>
#include <vector>

#include "diskio/container_image.h"
#include "diskio/vhdi_library.h"

namespace bootlens {
namespace {

// VHD and VHDX alike: libvhdi reads both.
class VhdiImage : public ContainerImage {
 public:
  VhdiImage(const VhdiFunctions& library, libvhdi_file_t* file, uint64_t size)
      : library_(library), file_(file), size_(size) {}
  ~VhdiImage() override {
    library_.file_close(file_, nullptr);
    library_.file_free(&file_, nullptr);
  }
  VhdiImage(const VhdiImage&) = delete;
  VhdiImage& operator=(const VhdiImage&) = delete;

  uint64_t MediaSize() const override { return size_; }

  int ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    const ssize_t read = library_.file_read_buffer_at_offset(
        file_, destination.data(), destination.size(), static_cast<off64_t>(byte_offset), nullptr);
    return read == static_cast<ssize_t>(destination.size()) ? 0 : EIO;
  }

 private:
  const VhdiFunctions& library_;
  libvhdi_file_t* file_;
  uint64_t size_;
};

// The parent image a differencing disk names, or empty when it stands on its own.
std::string ParentFile(const VhdiFunctions& library, libvhdi_file_t* file) {
  size_t size = 0;
  if (library.file_get_utf8_parent_filename_size(file, &size, nullptr) != 1 || size == 0)
    return "";
  std::vector<uint8_t> name(size + 1, 0);
  if (library.file_get_utf8_parent_filename(file, name.data(), name.size(), nullptr) != 1)
    return "(unnamed)";
  return std::string(reinterpret_cast<const char*>(name.data()));
}

}  // namespace

ContainerOpening OpenVhdiImage(const std::string& path, ContainerFormat format) {
  const auto& loaded = Vhdi();
  if (!loaded.failure.empty())
    return LibraryMissing(loaded.failure);
  const VhdiFunctions& library = loaded.functions;
  libvhdi_file_t* file = nullptr;
  libvhdi_error_t* error = nullptr;
  if (library.file_initialize(&file, &error) != 1)
    return HeaderRefused(path, format, TakeLibraryError(library, error));
  auto refuse = [&](ContainerOpening opening, bool opened) {
    if (opened)
      library.file_close(file, nullptr);
    library.file_free(&file, nullptr);
    return opening;
  };
  if (library.file_open(file, path.c_str(), library.get_access_flags_read(), &error) != 1)
    return refuse(HeaderRefused(path, format, TakeLibraryError(library, error)), false);
  if (const std::string parent = ParentFile(library, file); !parent.empty())
    return refuse(NeedsOtherFile(path, "parent image", parent), true);
  size64_t size = 0;
  if (library.file_get_media_size(file, &size, &error) != 1)
    return refuse(HeaderRefused(path, format, TakeLibraryError(library, error)), true);
  return ContainerOpening{std::make_unique<VhdiImage>(library, file, size), 0, ""};
}

}  // namespace bootlens
