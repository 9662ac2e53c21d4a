// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libvhdi.h>

#include "diskio/shared_library.h"

namespace bootlens {

// The libvhdi functions Bootlens calls, typed from its own header. Loaded when such an image
// is first opened: a run that reads none never maps the library.
struct VhdiFunctions {
  decltype(&::libvhdi_get_access_flags_read) get_access_flags_read;
  decltype(&::libvhdi_file_initialize) file_initialize;
  decltype(&::libvhdi_file_free) file_free;
  decltype(&::libvhdi_file_open) file_open;
  decltype(&::libvhdi_file_close) file_close;
  decltype(&::libvhdi_file_read_buffer_at_offset) file_read_buffer_at_offset;
  decltype(&::libvhdi_file_get_media_size) file_get_media_size;
  decltype(&::libvhdi_file_get_utf8_parent_filename_size) file_get_utf8_parent_filename_size;
  decltype(&::libvhdi_file_get_utf8_parent_filename) file_get_utf8_parent_filename;
  decltype(&::libvhdi_error_backtrace_sprint) error_backtrace_sprint;
  decltype(&::libvhdi_error_free) error_free;
};

// libvhdi.so.1, loaded once.
const LoadedLibrary<VhdiFunctions>& Vhdi();

}  // namespace bootlens
