// SPDX-License-Identifier: Apache-2.0
#include "diskio/vhdi_library.h"

namespace bootlens {

const LoadedLibrary<VhdiFunctions>& Vhdi() {
  static const LoadedLibrary<VhdiFunctions> loaded = [] {
    LoadedLibrary<VhdiFunctions> result;
    SharedLibrary library("libvhdi.so.1");
    VhdiFunctions& f = result.functions;
    const bool complete =
        library.Resolve("libvhdi_get_access_flags_read", f.get_access_flags_read) &&
        library.Resolve("libvhdi_file_initialize", f.file_initialize) &&
        library.Resolve("libvhdi_file_free", f.file_free) &&
        library.Resolve("libvhdi_file_open", f.file_open) &&
        library.Resolve("libvhdi_file_close", f.file_close) &&
        library.Resolve("libvhdi_file_read_buffer_at_offset", f.file_read_buffer_at_offset) &&
        library.Resolve("libvhdi_file_get_media_size", f.file_get_media_size) &&
        library.Resolve("libvhdi_file_get_utf8_parent_filename_size",
                        f.file_get_utf8_parent_filename_size) &&
        library.Resolve("libvhdi_file_get_utf8_parent_filename", f.file_get_utf8_parent_filename) &&
        library.Resolve("libvhdi_error_backtrace_sprint", f.error_backtrace_sprint) &&
        library.Resolve("libvhdi_error_free", f.error_free);
    if (!complete)
      result.failure = library.failure();
    return result;
  }();
  return loaded;
}

}  // namespace bootlens
