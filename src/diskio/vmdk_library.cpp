// SPDX-License-Identifier: Apache-2.0
#include "diskio/vmdk_library.h"

namespace bootlens {

// Binds the libvmdk entry points at run time and gives all callers the same table of function
// pointers. The first call resolves the names in turn from libvmdk.so.1; the static makes this
// happen once, even with concurrent callers, and later calls return the stored result, a failure
// included, without trying again. The && chain stops at the first name that does not resolve, so
// callers have to look at the failure before they call through the table.
const LoadedLibrary<VmdkFunctions>& Vmdk() {
  static const LoadedLibrary<VmdkFunctions> loaded = [] {
    LoadedLibrary<VmdkFunctions> result;
    SharedLibrary library("libvmdk.so.1");
    VmdkFunctions& f = result.functions;
    const bool complete =
        library.Resolve("libvmdk_get_access_flags_read", f.get_access_flags_read) &&
        library.Resolve("libvmdk_handle_initialize", f.handle_initialize) &&
        library.Resolve("libvmdk_handle_free", f.handle_free) &&
        library.Resolve("libvmdk_handle_open", f.handle_open) &&
        library.Resolve("libvmdk_handle_open_extent_data_files", f.handle_open_extent_data_files) &&
        library.Resolve("libvmdk_handle_close", f.handle_close) &&
        library.Resolve("libvmdk_handle_read_buffer_at_offset", f.handle_read_buffer_at_offset) &&
        library.Resolve("libvmdk_handle_get_media_size", f.handle_get_media_size) &&
        library.Resolve("libvmdk_handle_get_utf8_parent_filename_size",
                        f.handle_get_utf8_parent_filename_size) &&
        library.Resolve("libvmdk_handle_get_utf8_parent_filename",
                        f.handle_get_utf8_parent_filename) &&
        library.Resolve("libvmdk_error_backtrace_sprint", f.error_backtrace_sprint) &&
        library.Resolve("libvmdk_error_free", f.error_free);
    if (!complete)
      result.failure = library.failure();
    return result;
  }();
  return loaded;
}

}  // namespace bootlens
