// SPDX-License-Identifier: Apache-2.0
#include "files/child/tsk_library.h"

#include <string>

namespace bootlens {

// Loads libtsk into a table of function pointers and turns the library's last error into a line of
// text. Tsk fills the table at its first call and returns the same object afterwards, with the
// failure recorded in it if a function could not be found. TakeTskError works through that table,
// so it needs a complete one.
const LoadedLibrary<TskFunctions>& Tsk() {
  static const LoadedLibrary<TskFunctions> loaded = [] {
    LoadedLibrary<TskFunctions> result;
    // Bound lazily: the program runs a few of its functions, and binding all of them (and of
    // its dependencies) up front cost more than the listing of a small volume.
    SharedLibrary library("libtsk.so.19", RTLD_LAZY | RTLD_LOCAL);
    TskFunctions& f = result.functions;
    // The chain stops at the first name that does not resolve, leaving the pointers after it
    // unresolved. One missing function therefore makes the whole table unfit for use, even if the
    // rest exist.
    const bool complete = library.Resolve("tsk_img_open_external", f.img_open_external) &&
                          library.Resolve("tsk_fs_open_img", f.fs_open_img) &&
                          library.Resolve("tsk_fs_type_toname", f.fs_type_toname) &&
                          library.Resolve("tsk_fs_read", f.fs_read) &&
                          library.Resolve("tsk_fs_dir_open_meta", f.fs_dir_open_meta) &&
                          library.Resolve("tsk_fs_dir_getsize", f.fs_dir_getsize) &&
                          library.Resolve("tsk_fs_dir_get", f.fs_dir_get) &&
                          library.Resolve("tsk_fs_dir_close", f.fs_dir_close) &&
                          library.Resolve("tsk_fs_file_open", f.fs_file_open) &&
                          library.Resolve("tsk_fs_file_open_meta", f.fs_file_open_meta) &&
                          library.Resolve("tsk_fs_file_close", f.fs_file_close) &&
                          library.Resolve("tsk_fs_file_walk", f.fs_file_walk) &&
                          library.Resolve("tsk_fs_file_read", f.fs_file_read) &&
                          library.Resolve("tsk_fs_file_attr_get", f.fs_file_attr_get) &&
                          library.Resolve("tsk_fs_file_attr_get_type", f.fs_file_attr_get_type) &&
                          library.Resolve("tsk_fs_attr_read", f.fs_attr_read) &&
                          library.Resolve("tsk_error_get", f.error_get) &&
                          library.Resolve("tsk_error_reset", f.error_reset) &&
                          library.Resolve("tsk_error_set_errno", f.error_set_errno) &&
                          library.Resolve("tsk_error_set_errstr", f.error_set_errstr);
    if (!complete)
      result.failure = library.failure();
    return result;
  }();
  return loaded;
}

std::string TakeTskError(const TskFunctions& tsk) {
  const char* text = tsk.error_get();
  // Copied before the reset, because the text belongs to the library's own error state.
  std::string message = text != nullptr ? std::string(text) : std::string();
  tsk.error_reset();
  // Without a newline, find gives npos and the whole text is kept. "read failed\nsector 8" becomes
  // "read failed", while a text that starts with a newline becomes empty and gets the fallback.
  message = message.substr(0, message.find('\n'));
  return message.empty() ? "no reason given" : message;
}

}  // namespace bootlens
