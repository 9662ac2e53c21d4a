// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libewf.h>

#include "diskio/shared_library.h"

namespace bootlens {

// The libewf functions Bootlens calls, typed from its own header. Loaded when such an image
// is first opened: a run that reads none never maps the library.
struct EwfFunctions {
  decltype(&::libewf_get_access_flags_read) get_access_flags_read;
  decltype(&::libewf_glob) glob;
  decltype(&::libewf_glob_free) glob_free;
  decltype(&::libewf_handle_initialize) handle_initialize;
  decltype(&::libewf_handle_free) handle_free;
  decltype(&::libewf_handle_open) handle_open;
  decltype(&::libewf_handle_close) handle_close;
  decltype(&::libewf_handle_read_random) handle_read_random;
  decltype(&::libewf_handle_get_media_size) handle_get_media_size;
  decltype(&::libewf_handle_get_number_of_checksum_errors) handle_get_number_of_checksum_errors;
  decltype(&::libewf_handle_get_checksum_error) handle_get_checksum_error;
  decltype(&::libewf_handle_get_bytes_per_sector) handle_get_bytes_per_sector;
  decltype(&::libewf_error_backtrace_sprint) error_backtrace_sprint;
  decltype(&::libewf_error_free) error_free;
};

// libewf.so.2, loaded once.
const LoadedLibrary<EwfFunctions>& Ewf();

}  // namespace bootlens
