// SPDX-License-Identifier: Apache-2.0
#include "boot/efivar_library.h"

#include <dlfcn.h>

namespace bootlens {
namespace {

constexpr const char* kSoname = "libefivar.so.1";

std::string& LoadFailure() {
  static std::string failure;
  return failure;
}

bool Load(EfivarLibrary& library) {
  // The library's soname: the version this was built against keeps its interface.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    LoadFailure() = why != nullptr ? why : std::string(kSoname) + " could not be loaded";
    return false;
  }
  // Kept loaded for the life of the process, like every library it maps.
  library.format_device_path = reinterpret_cast<decltype(library.format_device_path)>(
      dlsym(handle, "efidp_format_device_path"));
  if (library.format_device_path == nullptr) {
    const char* why = dlerror();
    LoadFailure() = std::string(kSoname) + " lacks efidp_format_device_path" +
                    (why != nullptr ? std::string(": ") + why : std::string());
    return false;
  }
  return true;
}

}  // namespace

const EfivarLibrary* Efivar() {
  static const EfivarLibrary* const loaded = [] {
    static EfivarLibrary library{};
    return Load(library) ? &library : nullptr;
  }();
  return loaded;
}

std::string EfivarLoadFailure() {
  return Efivar() == nullptr ? LoadFailure() : std::string();
}

}  // namespace bootlens
