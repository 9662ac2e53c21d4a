// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diskio/container_format.h"
#include "diskio/drive_source.h"

namespace bootlens {

// What a container's own allocation table (qcow2 L1/L2 tables, VHD and VHDX block tables,
// VMDK grain directory) says of the disk it holds, as runs of the disk in order, merged.
struct ContainerAllocation {
  // What the container holds data for; what these leave out reads as zeros.
  std::vector<DataRun> data;
  // What the table places past the end of the file (a cut file, or a table pointing outside
  // it): no library is asked for these, their reads fail.
  std::vector<DataRun> missing;
};

// nullopt when the table cannot be read with confidence, or the format keeps none that is
// simple to read: then all of the disk is data, and the library alone answers for its reads.
std::optional<ContainerAllocation> ReadContainerAllocation(ContainerFormat format,
                                                           const std::string& path,
                                                           uint64_t disk_size);

// Whether [first, end) meets any of `runs`.
bool Overlaps(const std::vector<DataRun>& runs, uint64_t first, uint64_t end);

// The first run in [byte_offset, end) of `runs` that may hold data, as DriveSource::NextData.
DataRun NextAllocated(const std::vector<DataRun>& runs, uint64_t byte_offset, uint64_t end);

// Adds [first, end) to sorted `runs`, joined to the last run when less than `join_within`
// bytes lie between them (or they touch).
void AppendRun(std::vector<DataRun>& runs, uint64_t first, uint64_t end, uint64_t join_within = 0);

// Data runs join over holes shorter than this: reading a little zero costs less than keeping
// a run per cluster of a fragmented image, which would hold the memory of a whole table.
inline constexpr uint64_t kShortestKeptHole = 1u << 20;

// The most table entries a parser reads (32 MiB of 64-bit entries): more is no image a
// machine made, and the search then reads all of the disk.
inline constexpr uint64_t kMostTableEntries = 1u << 22;

// Reads all of `destination` at `offset` of `fd`; false when any of it cannot be read.
bool ReadExactlyAt(int fd, uint64_t offset, std::span<uint8_t> destination);

// The parsers behind ReadContainerAllocation, one per format, on the container file opened
// read-only as `fd` of `file_size` bytes. Each bounds every count and offset it reads against
// the disk and the file: container metadata is not trusted.
std::optional<ContainerAllocation> Qcow2Allocation(int fd, uint64_t file_size, uint64_t disk_size);
std::optional<ContainerAllocation> VhdAllocation(int fd, uint64_t file_size, uint64_t disk_size);
std::optional<ContainerAllocation> VmdkAllocation(int fd, uint64_t file_size, uint64_t disk_size);
std::optional<ContainerAllocation> VhdxAllocation(int fd, uint64_t file_size, uint64_t disk_size);

}  // namespace bootlens
