// SPDX-License-Identifier: Apache-2.0
#include "diskio/blkid_library.h"

#include <dlfcn.h>

#include <string>

#include "diskio/blkid_load_failure.h"

namespace bootlens {
namespace {

// Holds the text that Load and Resolve write and BlkidLoadFailure reads.
std::string& LoadFailure() {
  static std::string failure;
  return failure;
}

// Function is deduced from the field passed in, so the untyped dlsym address takes that field's
// pointer type. A missing name leaves the field null and is recorded in the failure text.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr)
    LoadFailure() = std::string("libblkid.so.1 lacks ") + name;
  return function != nullptr;
}

// RTLD_NOW makes unresolved symbols fail here, not at a later call. The && chain stops at the
// first missing function, so the failure text names that one and the later fields stay null.
bool Load(BlkidLibrary& b) {
  // The library's soname: the version this was built against keeps its interface.
  void* library = dlopen("libblkid.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    LoadFailure() = why != nullptr ? why : "libblkid.so.1 could not be loaded";
    return false;
  }
  // Kept loaded for the life of the process; the functions are called until it ends.
  return Resolve(library, "blkid_new_probe", b.new_probe) &&
         Resolve(library, "blkid_free_probe", b.free_probe) &&
         Resolve(library, "blkid_probe_set_device", b.probe_set_device) &&
         Resolve(library, "blkid_probe_set_sectorsize", b.probe_set_sectorsize) &&
         Resolve(library, "blkid_probe_enable_partitions", b.probe_enable_partitions) &&
         Resolve(library, "blkid_probe_enable_superblocks", b.probe_enable_superblocks) &&
         Resolve(library, "blkid_probe_enable_topology", b.probe_enable_topology) &&
         Resolve(library, "blkid_probe_set_superblocks_flags", b.probe_set_superblocks_flags) &&
         Resolve(library, "blkid_do_safeprobe", b.do_safeprobe) &&
         Resolve(library, "blkid_probe_lookup_value", b.probe_lookup_value) &&
         Resolve(library, "blkid_probe_get_partitions", b.probe_get_partitions) &&
         Resolve(library, "blkid_partlist_get_table", b.partlist_get_table) &&
         Resolve(library, "blkid_partlist_numof_partitions", b.partlist_numof_partitions) &&
         Resolve(library, "blkid_partlist_get_partition", b.partlist_get_partition) &&
         Resolve(library, "blkid_parttable_get_type", b.parttable_get_type) &&
         Resolve(library, "blkid_parttable_get_id", b.parttable_get_id) &&
         Resolve(library, "blkid_partition_get_table", b.partition_get_table) &&
         Resolve(library, "blkid_partition_get_partno", b.partition_get_partno) &&
         Resolve(library, "blkid_partition_get_start", b.partition_get_start) &&
         Resolve(library, "blkid_partition_get_size", b.partition_get_size) &&
         Resolve(library, "blkid_partition_get_type", b.partition_get_type) &&
         Resolve(library, "blkid_partition_get_flags", b.partition_get_flags) &&
         Resolve(library, "blkid_partition_is_extended", b.partition_is_extended) &&
         Resolve(library, "blkid_partition_is_logical", b.partition_is_logical);
}

}  // namespace

// The static initializer runs Load once, even with concurrent first callers, and a failure is
// remembered too: later calls return nullptr without retrying. A partly filled table is never
// handed out, because its address is returned only when Load found every function.
const BlkidLibrary* Blkid() {
  static const BlkidLibrary* const loaded = [] {
    static BlkidLibrary library{};
    return Load(library) ? &library : nullptr;
  }();
  return loaded;
}

// Calls Blkid first so that the load has been tried; before that, the text alone would be empty,
// which means success.
std::string BlkidLoadFailure() {
  return Blkid() == nullptr ? LoadFailure() : std::string();
}

}  // namespace bootlens
