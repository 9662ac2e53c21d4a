// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libvmdk.h>

#include "diskio/shared_library.h"

namespace bootlens {

// The libvmdk functions Bootlens calls, typed from its own header. Loaded when such an image
// is first opened: a run that reads none never maps the library.
struct VmdkFunctions {
  decltype(&::libvmdk_get_access_flags_read) get_access_flags_read;
  decltype(&::libvmdk_handle_initialize) handle_initialize;
  decltype(&::libvmdk_handle_free) handle_free;
  decltype(&::libvmdk_handle_open) handle_open;
  decltype(&::libvmdk_handle_open_extent_data_files) handle_open_extent_data_files;
  decltype(&::libvmdk_handle_close) handle_close;
  decltype(&::libvmdk_handle_read_buffer_at_offset) handle_read_buffer_at_offset;
  decltype(&::libvmdk_handle_get_media_size) handle_get_media_size;
  decltype(&::libvmdk_handle_get_utf8_parent_filename_size) handle_get_utf8_parent_filename_size;
  decltype(&::libvmdk_handle_get_utf8_parent_filename) handle_get_utf8_parent_filename;
  decltype(&::libvmdk_error_backtrace_sprint) error_backtrace_sprint;
  decltype(&::libvmdk_error_free) error_free;
};

// libvmdk.so.1, loaded once.
const LoadedLibrary<VmdkFunctions>& Vmdk();

}  // namespace bootlens
