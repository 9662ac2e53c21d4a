// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "files/file_stream.h"
#include "files/isolated_child.h"

namespace bootlens {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own handlers take over a crash and an allocation past the limit (it aborts,
// or its allocator stalls until the time limit): the end is still named, in other words.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The child process a listing runs in: what it sent before it ended is kept, and each way of
// ending early is named.
TEST(FilesIsolation, EachEarlyEndIsNamedAndWhatCameBeforeIsKept) {
  struct Case {
    const char* name;
    void (*after_first_record)();
    const char* stopped;  // part of the message; nullptr when the child finishes
    bool sanitizer_words = false;
  } cases[] = {
      {"finishes", [] {}, nullptr},
      {"hangs", [] { pause(); }, "listing stopped: nothing new for 1 s (the time limit)"},
      {"spins",
       [] {
         // The empty asm keeps the loop from being optimised away.
         for (uint64_t i = 0;; ++i)
           asm volatile("" : : "r"(i));
       },
       "listing stopped: nothing new for 1 s (the time limit)"},
      {"allocates without end",
       [] {
         std::vector<std::vector<char>> held;
         while (true)
           held.emplace_back(1 << 20, 'x');
       },
       "the memory limit of 64 MiB was reached", true},
      {"crashes", [] { raise(SIGSEGV); }, "ended on signal SIGSEGV", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileIsolationLimits limits;
    limits.no_progress_seconds = 1;
    limits.memory_bytes = 64ull << 20;
    std::vector<std::string> received;
    const auto start = std::chrono::steady_clock::now();
    const ChildEnd end = RunIsolated(
        limits, "listing",
        [&](int fd) {
          PayloadWriter out;
          out.Text("first");
          SendFrame(fd, FrameType::kEntry, out.bytes());
          c.after_first_record();
          SendFrame(fd, FrameType::kDone, {});
        },
        [&](const FrameReader::Frame& frame) {
          if (frame.type == FrameType::kEntry) {
            PayloadReader in(frame.payload);
            received.push_back(in.Text());
          }
          return true;
        },
        nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(received, std::vector<std::string>{"first"});
    if (c.stopped == nullptr) {
      EXPECT_TRUE(end.finished);
      EXPECT_FALSE(end.stopped);
    } else {
      ASSERT_TRUE(end.stopped);
      const std::string expected =
          kSanitized && c.sanitizer_words ? "listing stopped: " : c.stopped;
      EXPECT_NE(end.stopped->find(expected), std::string::npos) << *end.stopped;
    }
  }
}

// A cancel flag set by the caller ends the child at once.
TEST(FilesIsolation, CancelStopsTheChild) {
  std::atomic<bool> cancel{false};
  FileIsolationLimits limits;
  const auto start = std::chrono::steady_clock::now();
  const ChildEnd end = RunIsolated(
      limits, "copy",
      [](int fd) {
        SendFrame(fd, FrameType::kEntry, {});
        pause();
      },
      [&](const FrameReader::Frame&) {
        cancel = true;
        return true;
      },
      &cancel);
  EXPECT_TRUE(end.cancelled);
  EXPECT_FALSE(end.finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace bootlens
