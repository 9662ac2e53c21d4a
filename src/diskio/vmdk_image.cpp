// SPDX-License-Identifier: Apache-2.0
#include <cerrno>
#include <vector>

#include "diskio/container_image.h"
#include "diskio/vmdk_library.h"

namespace bootlens {
namespace {

class VmdkImage : public ContainerImage {
 public:
  VmdkImage(const VmdkFunctions& library, libvmdk_handle_t* handle, uint64_t size)
      : library_(library), handle_(handle), size_(size) {}
  ~VmdkImage() override {
    library_.handle_close(handle_, nullptr);
    library_.handle_free(&handle_, nullptr);
  }
  VmdkImage(const VmdkImage&) = delete;
  VmdkImage& operator=(const VmdkImage&) = delete;

  uint64_t MediaSize() const override { return size_; }

  int ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) override {
    const ssize_t read =
        library_.handle_read_buffer_at_offset(handle_, destination.data(), destination.size(),
                                              static_cast<off64_t>(byte_offset), nullptr);
    return read == static_cast<ssize_t>(destination.size()) ? 0 : EIO;
  }

 private:
  const VmdkFunctions& library_;
  libvmdk_handle_t* handle_;
  uint64_t size_;
};

// The parent disk a delta image names, or empty when it stands on its own.
std::string ParentFile(const VmdkFunctions& library, libvmdk_handle_t* handle) {
  size_t size = 0;
  if (library.handle_get_utf8_parent_filename_size(handle, &size, nullptr) != 1 || size == 0)
    return "";
  std::vector<uint8_t> name(size + 1, 0);
  if (library.handle_get_utf8_parent_filename(handle, name.data(), name.size(), nullptr) != 1)
    return "(unnamed)";
  return std::string(reinterpret_cast<const char*>(name.data()));
}

}  // namespace

ContainerOpening OpenVmdkImage(const std::string& path) {
  const auto& loaded = Vmdk();
  if (!loaded.failure.empty())
    return LibraryMissing(loaded.failure);
  const VmdkFunctions& library = loaded.functions;
  libvmdk_handle_t* handle = nullptr;
  libvmdk_error_t* error = nullptr;
  if (library.handle_initialize(&handle, &error) != 1)
    return HeaderRefused(path, ContainerFormat::kVmdk, TakeLibraryError(library, error));
  auto refuse = [&](ContainerOpening opening, bool opened) {
    if (opened)
      library.handle_close(handle, nullptr);
    library.handle_free(&handle, nullptr);
    return opening;
  };
  if (library.handle_open(handle, path.c_str(), library.get_access_flags_read(), &error) != 1)
    return refuse(HeaderRefused(path, ContainerFormat::kVmdk, TakeLibraryError(library, error)),
                  false);
  if (const std::string parent = ParentFile(library, handle); !parent.empty())
    return refuse(NeedsOtherFile(path, "parent disk", parent), true);
  // A descriptor names its extents; a sparse file is its own single extent.
  if (library.handle_open_extent_data_files(handle, &error) != 1)
    return refuse(HeaderRefused(path, ContainerFormat::kVmdk, TakeLibraryError(library, error)),
                  true);
  size64_t size = 0;
  if (library.handle_get_media_size(handle, &size, &error) != 1)
    return refuse(HeaderRefused(path, ContainerFormat::kVmdk, TakeLibraryError(library, error)),
                  true);
  return ContainerOpening{std::make_unique<VmdkImage>(library, handle, size), 0, ""};
}

}  // namespace bootlens
