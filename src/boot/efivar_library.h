// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// libefivar's headers are C without C++ guards.
extern "C" {
#include <efivar.h>
}

namespace bootlens {

// The libefivar function Bootlens calls, loaded on first use: only a firmware entry's device
// path needs it, and a linked library would be mapped and relocated at every start. The type
// comes from libefivar's own header, so that the pointer can only hold the function it names.
struct EfivarLibrary {
  decltype(&::efidp_format_device_path) format_device_path;
};

// libefivar, loaded once; nullptr when it cannot be loaded or lacks the function.
const EfivarLibrary* Efivar();

// Why libefivar could not be loaded, naming the library and the loader's words
// ("libefivar.so.1: cannot open shared object file: No such file or directory"); empty when
// it loaded.
std::string EfivarLoadFailure();

}  // namespace bootlens
