// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <dlfcn.h>

#include <string>

namespace bootlens {

// A library opened by its soname when a command first needs it and kept for the life of the
// process (its functions are called until it ends). failure names what went wrong: the
// loader's own words (dlerror), or the function the library lacks.
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname, int mode = RTLD_NOW | RTLD_LOCAL) : soname_(soname) {
    handle_ = dlopen(soname, mode);
    if (handle_ == nullptr) {
      const char* why = dlerror();
      failure_ = why != nullptr ? why : soname_ + " could not be loaded";
    }
  }

  // Sets `function` to the library's function of that name; false (and failure set) when the
  // library was not loaded or lacks it.
  template <typename Function>
  bool Resolve(const char* name, Function& function) {
    if (handle_ == nullptr)
      return false;
    function = reinterpret_cast<Function>(dlsym(handle_, name));
    if (function == nullptr)
      failure_ = soname_ + " lacks " + name;
    return function != nullptr;
  }

  const std::string& failure() const { return failure_; }

 private:
  std::string soname_;
  void* handle_ = nullptr;
  std::string failure_;
};

// A library's function table once loaded: `functions` is usable only when `failure` is empty.
template <typename Functions>
struct LoadedLibrary {
  Functions functions{};
  std::string failure;
};

// The text of a libyal error (libqcow, libvmdk, libvhdi, libewf share their error functions'
// shape), freed after: its innermost reason, the first line of its backtrace.
template <typename Functions, typename Error>
std::string TakeLibraryError(const Functions& library, Error*& error) {
  if (error == nullptr)
    return "no reason given";
  char text[1024] = {};
  const int length = library.error_backtrace_sprint(error, text, sizeof text);
  library.error_free(&error);
  std::string message = length > 0 ? std::string(text) : std::string();
  message = message.substr(0, message.find('\n'));
  return message.empty() ? "no reason given" : message;
}

}  // namespace bootlens
