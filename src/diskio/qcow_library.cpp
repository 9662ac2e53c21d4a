// SPDX-License-Identifier: Apache-2.0
#include "diskio/qcow_library.h"

namespace bootlens {

const LoadedLibrary<QcowFunctions>& Qcow() {
  static const LoadedLibrary<QcowFunctions> loaded = [] {
    LoadedLibrary<QcowFunctions> result;
    SharedLibrary library("libqcow.so.1");
    QcowFunctions& f = result.functions;
    const bool complete =
        library.Resolve("libqcow_get_access_flags_read", f.get_access_flags_read) &&
        library.Resolve("libqcow_file_initialize", f.file_initialize) &&
        library.Resolve("libqcow_file_free", f.file_free) &&
        library.Resolve("libqcow_file_open", f.file_open) &&
        library.Resolve("libqcow_file_close", f.file_close) &&
        library.Resolve("libqcow_file_read_buffer_at_offset", f.file_read_buffer_at_offset) &&
        library.Resolve("libqcow_file_get_media_size", f.file_get_media_size) &&
        library.Resolve("libqcow_file_get_utf8_backing_filename_size",
                        f.file_get_utf8_backing_filename_size) &&
        library.Resolve("libqcow_file_get_utf8_backing_filename",
                        f.file_get_utf8_backing_filename) &&
        library.Resolve("libqcow_error_backtrace_sprint", f.error_backtrace_sprint) &&
        library.Resolve("libqcow_error_free", f.error_free);
    if (!complete)
      result.failure = library.failure();
    return result;
  }();
  return loaded;
}

}  // namespace bootlens
