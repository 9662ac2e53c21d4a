// SPDX-License-Identifier: Apache-2.0
#include "files/child/child_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "files/child/parent_channel.h"
#include "files/child_job.h"

namespace bootlens {
namespace {

// Bytes of address space the process maps now: the limit is counted on top of it, since the
// program, its libraries and (in a sanitized build) the sanitizer's shadow are already there.
uint64_t MappedBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr)
    return 0;
  unsigned long long pages = 0;
  const int fields = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  return fields == 1 ? pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

void ApplyChildLimits(const FileIsolationLimits& limits) {
  const uint64_t mapped = MappedBytes();
  const rlimit memory{mapped + limits.memory_bytes, mapped + limits.memory_bytes};
  setrlimit(RLIMIT_AS, &memory);
  rlimit processor{};
  getrlimit(RLIMIT_CPU, &processor);
  processor.rlim_cur = limits.cpu_seconds;
  if (processor.rlim_max != RLIM_INFINITY && processor.rlim_max < processor.rlim_cur)
    processor.rlim_cur = processor.rlim_max;
  setrlimit(RLIMIT_CPU, &processor);
  // A core dump of a library that fell over on a hostile volume helps nobody.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

bool ReceiveAndApplyLimits(ParentChannel& channel) {
  const std::optional<FrameReader::Frame> frame = channel.Receive();
  if (!frame || frame->type != FrameType::kLimits)
    return false;
  const std::optional<FileIsolationLimits> limits = ReadLimits(frame->payload);
  if (!limits)
    return false;
  ApplyChildLimits(*limits);
  return true;
}

}  // namespace bootlens
