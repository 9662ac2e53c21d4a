// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libqcow.h>

#include "diskio/shared_library.h"

namespace bootlens {

// The libqcow functions Bootlens calls, typed from libqcow's own header. Loaded when a qcow2
// image is first opened: a run that reads no such image never maps the library.
struct QcowFunctions {
  decltype(&::libqcow_get_access_flags_read) get_access_flags_read;
  decltype(&::libqcow_file_initialize) file_initialize;
  decltype(&::libqcow_file_free) file_free;
  decltype(&::libqcow_file_open) file_open;
  decltype(&::libqcow_file_close) file_close;
  decltype(&::libqcow_file_read_buffer_at_offset) file_read_buffer_at_offset;
  decltype(&::libqcow_file_get_media_size) file_get_media_size;
  decltype(&::libqcow_file_get_utf8_backing_filename_size) file_get_utf8_backing_filename_size;
  decltype(&::libqcow_file_get_utf8_backing_filename) file_get_utf8_backing_filename;
  decltype(&::libqcow_error_backtrace_sprint) error_backtrace_sprint;
  decltype(&::libqcow_error_free) error_free;
};

// libqcow.so.1, loaded once.
const LoadedLibrary<QcowFunctions>& Qcow();

}  // namespace bootlens
