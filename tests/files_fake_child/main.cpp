// SPDX-License-Identifier: Apache-2.0
// A stand-in for bootlens-files that misbehaves on purpose: it takes its limits as the real one
// does, sends one entry, then does what its argument says. The parent must end it and name how.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/child/child_limits.h"
#include "files/child/parent_channel.h"
#include "files/child_job.h"
#include "files/file_stream.h"
#include "files/isolated_child.h"

int main(int argc, char** argv) {
  using namespace bootlens;
  ParentChannel parent(kChildSocketFd);
  if (!ReceiveAndApplyLimits(parent) || argc < 2)
    return kChildPipeClosed;
  PayloadWriter out;
  out.Text("first");
  SendFrame(parent.fd(), FrameType::kEntry, out.bytes());
  const std::string behaviour = argv[1];
  try {
    if (behaviour == "hangs") {
      pause();
    } else if (behaviour == "spins") {
      // The empty asm keeps the loop from being optimised away.
      for (uint64_t i = 0;; ++i)
        asm volatile("" : : "r"(i));
    } else if (behaviour == "allocates") {
      std::vector<std::vector<char>> held;
      while (true)
        held.emplace_back(1 << 20, 'x');
    } else if (behaviour == "crashes") {
      raise(SIGSEGV);
    } else if (behaviour == "reads") {
      // Asks for 4 KiB at byte 512 and sends back what came, then finishes.
      SendFrame(parent.fd(), FrameType::kReadRequest, ReadRequestPayload({512, 4096, false}));
      const auto frame = parent.Receive();
      const auto reply = frame ? ReadReadReply(frame->payload) : std::nullopt;
      PayloadWriter echo;
      echo.Text(reply ? std::string(reply->bytes.begin(), reply->bytes.end()) + "|errno " +
                            std::to_string(reply->result.error_number)
                      : "no reply");
      SendFrame(parent.fd(), FrameType::kEntry, echo.bytes());
    } else if (behaviour == "asks-too-much") {
      SendFrame(parent.fd(), FrameType::kReadRequest,
                ReadRequestPayload({0, kMaxChildRead + 1, false}));
      pause();
    }
  } catch (const std::bad_alloc&) {
    return kChildOutOfMemory;
  }
  SendFrame(parent.fd(), FrameType::kDone, {});
  return 0;
}
