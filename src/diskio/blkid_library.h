// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <blkid/blkid.h>

namespace bootlens {

// The libblkid functions Bootlens calls, loaded on first use: most runs never probe (the
// report of sector 0 and one partition), and a linked library would be mapped and relocated
// at every start. The types come from libblkid's own header, so that a pointer can only hold
// the function it names.
struct BlkidLibrary {
  decltype(&::blkid_new_probe) new_probe;
  decltype(&::blkid_free_probe) free_probe;
  decltype(&::blkid_probe_set_device) probe_set_device;
  decltype(&::blkid_probe_set_sectorsize) probe_set_sectorsize;
  decltype(&::blkid_probe_enable_partitions) probe_enable_partitions;
  decltype(&::blkid_probe_enable_superblocks) probe_enable_superblocks;
  decltype(&::blkid_probe_enable_topology) probe_enable_topology;
  decltype(&::blkid_probe_set_superblocks_flags) probe_set_superblocks_flags;
  decltype(&::blkid_do_safeprobe) do_safeprobe;
  decltype(&::blkid_probe_lookup_value) probe_lookup_value;
  decltype(&::blkid_probe_get_partitions) probe_get_partitions;
  decltype(&::blkid_partlist_get_table) partlist_get_table;
  decltype(&::blkid_partlist_numof_partitions) partlist_numof_partitions;
  decltype(&::blkid_partlist_get_partition) partlist_get_partition;
  decltype(&::blkid_parttable_get_type) parttable_get_type;
  decltype(&::blkid_parttable_get_id) parttable_get_id;
  decltype(&::blkid_partition_get_table) partition_get_table;
  decltype(&::blkid_partition_get_partno) partition_get_partno;
  decltype(&::blkid_partition_get_start) partition_get_start;
  decltype(&::blkid_partition_get_size) partition_get_size;
  decltype(&::blkid_partition_get_type) partition_get_type;
  decltype(&::blkid_partition_get_flags) partition_get_flags;
  decltype(&::blkid_partition_is_extended) partition_is_extended;
  decltype(&::blkid_partition_is_logical) partition_is_logical;
};

// libblkid, loaded once; nullptr when it cannot be loaded or lacks a function (the caller
// reports ELIBACC: a needed shared library cannot be accessed).
const BlkidLibrary* Blkid();

}  // namespace bootlens
