// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <tsk/libtsk.h>

#include "diskio/shared_library.h"

namespace bootlens {

// The Sleuth Kit's functions the file level calls, typed from its own header. Loaded in the
// child process of a listing or copy only: the library's own dependencies (curl, ssl, sqlite)
// never enter a run that reads no files.
struct TskFunctions {
  decltype(&::tsk_img_open_external) img_open_external;
  decltype(&::tsk_fs_open_img) fs_open_img;
  decltype(&::tsk_fs_type_toname) fs_type_toname;
  decltype(&::tsk_fs_read) fs_read;
  decltype(&::tsk_fs_dir_open_meta) fs_dir_open_meta;
  decltype(&::tsk_fs_dir_getsize) fs_dir_getsize;
  decltype(&::tsk_fs_dir_get) fs_dir_get;
  decltype(&::tsk_fs_dir_close) fs_dir_close;
  decltype(&::tsk_fs_file_open) fs_file_open;
  decltype(&::tsk_fs_file_open_meta) fs_file_open_meta;
  decltype(&::tsk_fs_file_close) fs_file_close;
  decltype(&::tsk_fs_file_walk) fs_file_walk;
  decltype(&::tsk_fs_file_read) fs_file_read;
  decltype(&::tsk_fs_file_attr_get) fs_file_attr_get;
  decltype(&::tsk_fs_file_attr_get_type) fs_file_attr_get_type;
  decltype(&::tsk_fs_attr_read) fs_attr_read;
  decltype(&::tsk_error_get) error_get;
  decltype(&::tsk_error_reset) error_reset;
  decltype(&::tsk_error_set_errno) error_set_errno;
  decltype(&::tsk_error_set_errstr) error_set_errstr;
};

// libtsk.so.19, loaded once.
const LoadedLibrary<TskFunctions>& Tsk();

// The library's last error as one line ("no reason given" when it set none), then reset.
std::string TakeTskError(const TskFunctions& tsk);

}  // namespace bootlens
