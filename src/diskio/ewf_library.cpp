// SPDX-License-Identifier: Apache-2.0
#include "diskio/ewf_library.h"

namespace bootlens {

const LoadedLibrary<EwfFunctions>& Ewf() {
  static const LoadedLibrary<EwfFunctions> loaded = [] {
    LoadedLibrary<EwfFunctions> result;
    SharedLibrary library("libewf.so.2");
    EwfFunctions& f = result.functions;
    const bool complete =
        library.Resolve("libewf_get_access_flags_read", f.get_access_flags_read) &&
        library.Resolve("libewf_glob", f.glob) &&
        library.Resolve("libewf_glob_free", f.glob_free) &&
        library.Resolve("libewf_handle_initialize", f.handle_initialize) &&
        library.Resolve("libewf_handle_free", f.handle_free) &&
        library.Resolve("libewf_handle_open", f.handle_open) &&
        library.Resolve("libewf_handle_close", f.handle_close) &&
        library.Resolve("libewf_handle_read_random", f.handle_read_random) &&
        library.Resolve("libewf_handle_get_media_size", f.handle_get_media_size) &&
        library.Resolve("libewf_handle_get_number_of_checksum_errors",
                        f.handle_get_number_of_checksum_errors) &&
        library.Resolve("libewf_handle_get_checksum_error", f.handle_get_checksum_error) &&
        library.Resolve("libewf_handle_get_bytes_per_sector", f.handle_get_bytes_per_sector) &&
        library.Resolve("libewf_error_backtrace_sprint", f.error_backtrace_sprint) &&
        library.Resolve("libewf_error_free", f.error_free);
    if (!complete)
      result.failure = library.failure();
    return result;
  }();
  return loaded;
}

}  // namespace bootlens
