// SPDX-License-Identifier: Apache-2.0
// bootlens-files: the process a listing or copy of files runs in. The file-system library
// reads hostile metadata, so it runs here, held to the limits its parent sends, and reads the
// disk only through the parent (file descriptor 3), which sees every frame it sends back.
#include <signal.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "files/child/child_limits.h"
#include "files/child/parent_channel.h"
#include "files/child/parent_read_source.h"
#include "files/child/tsk_library.h"
#include "files/child/volume_walk.h"
#include "files/isolated_child.h"

namespace {

int Run() {
  using namespace bootlens;
  signal(SIGPIPE, SIG_IGN);
  // The library first: its parent starts this program before it has read the disk's tables,
  // and loading the library and its dependencies takes longer than that.
  Tsk();
  ParentChannel parent(kChildSocketFd);
  if (!ReceiveAndApplyLimits(parent))
    return kChildPipeClosed;
  try {
    std::vector<UnreadableRange> known;
    while (true) {
      const std::optional<FrameReader::Frame> frame = parent.Receive();
      if (!frame)
        return kChildPipeClosed;
      if (frame->type == FrameType::kKnownUnreadable) {
        const auto ranges = ReadKnownUnreadable(frame->payload);
        if (!ranges)
          return kChildPipeClosed;
        known.insert(known.end(), ranges->begin(), ranges->end());
        continue;
      }
      const std::optional<ChildJob> job =
          frame->type == FrameType::kJob ? ReadJob(frame->payload) : std::nullopt;
      if (!job)
        return kChildPipeClosed;
      const DiskContext disk = ParentServedDisk(parent, *job, known);
      known = {};
      WalkVolume(disk, job->start_lba, job->walk, parent);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    parent.Flush();  // what was listed before the limit still reaches the parent
    return kChildOutOfMemory;
  }
}

}  // namespace

// The library's structures live until the process ends; it ends here without tearing them
// down one by one (and without a leak check reporting them).
int main() {
  const int status = Run();
  _exit(status);
}
