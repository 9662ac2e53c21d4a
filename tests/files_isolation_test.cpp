// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "files/file_stream.h"
#include "files/isolated_child.h"
#include "test_support.h"

namespace bootlens {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own handlers take over a crash and an allocation past the limit (it aborts,
// or its allocator stalls until the time limit): the end is still named, in other words.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

ChildLaunch FakeChild(const std::string& behaviour, const DiskContext* disk = nullptr) {
  ChildLaunch launch;
  launch.program = BOOTLENS_FILES_FAKE_CHILD;
  launch.arguments = {behaviour};
  launch.disk = disk;
  return launch;
}

// The texts of the kEntry frames a child sent, in order.
struct Received {
  std::vector<std::string> texts;
  std::function<bool(const FrameReader::Frame&)> Handler() {
    return [this](const FrameReader::Frame& frame) {
      if (frame.type == FrameType::kEntry) {
        PayloadReader in(frame.payload);
        texts.push_back(in.Text());
      }
      return true;
    };
  }
};

// The child process a listing runs in: what it sent before it ended is kept, and each way of
// ending early is named.
TEST(FilesIsolation, EachEarlyEndIsNamedAndWhatCameBeforeIsKept) {
  struct Case {
    const char* behaviour;
    const char* stopped;  // part of the message; nullptr when the child finishes
    bool sanitizer_words = false;
  } cases[] = {
      {"finishes", nullptr},
      {"hangs", "listing stopped: nothing new for 1 s (the time limit)"},
      {"spins", "listing stopped: nothing new for 1 s (the time limit)"},
      {"allocates", "the memory limit of 64 MiB was reached", true},
      {"crashes", "ended on signal SIGSEGV", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    FileIsolationLimits limits;
    limits.no_progress_seconds = 1;
    limits.memory_bytes = 64ull << 20;
    Received received;
    const auto start = std::chrono::steady_clock::now();
    const ChildEnd end =
        RunIsolated(limits, "listing", FakeChild(c.behaviour), received.Handler(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(received.texts, std::vector<std::string>{"first"});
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

// The child reads the disk only through its parent: a read is answered from the parent's
// source, a failing sector with its errno, and a request past the bound ends the child.
TEST(FilesIsolation, ReadsAreServedFromTheParentsDisk) {
  std::vector<uint8_t> bytes(64 * 512);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>('a' + (i / 512) % 26);
  auto healthy = std::make_shared<ScriptedDriveSource>(bytes);
  auto failing = std::make_shared<ScriptedDriveSource>(bytes);
  failing->FailMedium(512, EIO);
  struct Case {
    const char* name;
    std::shared_ptr<ScriptedDriveSource> source;
    std::string expected;
  } cases[] = {
      {"readable", healthy,
       std::string(512, 'b') + std::string(512, 'c') + std::string(512, 'd') +
           std::string(512, 'e') + std::string(512, 'f') + std::string(512, 'g') +
           std::string(512, 'h') + std::string(512, 'i') + "|errno 0"},
      {"bad sector", failing, "|errno " + std::to_string(EIO)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskContext disk = test::ContextOf(c.source);
    Received received;
    const ChildEnd end =
        RunIsolated({}, "listing", FakeChild("reads", &disk), received.Handler(), nullptr);
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(received.texts, (std::vector<std::string>{"first", c.expected}));
  }

  const DiskContext disk = test::ContextOf(healthy);
  Received received;
  const ChildEnd end =
      RunIsolated({}, "listing", FakeChild("asks-too-much", &disk), received.Handler(), nullptr);
  ASSERT_TRUE(end.stopped);
  EXPECT_EQ(*end.stopped, "listing stopped: the file-system process sent a malformed record");
}

// A cancel flag set by the caller ends the child at once; a program that is not there is named.
TEST(FilesIsolation, CancelStopsTheChildAndAMissingProgramIsNamed) {
  std::atomic<bool> cancel{false};
  const auto start = std::chrono::steady_clock::now();
  const ChildEnd end = RunIsolated(
      {}, "copy", FakeChild("hangs"),
      [&](const FrameReader::Frame&) {
        cancel = true;
        return true;
      },
      &cancel);
  EXPECT_TRUE(end.cancelled);
  EXPECT_FALSE(end.finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  ChildLaunch missing;
  missing.program = "/nonexistent/bootlens-files";
  const ChildEnd not_started = RunIsolated(
      {}, "listing", missing, [](const FrameReader::Frame&) { return true; }, nullptr);
  ASSERT_TRUE(not_started.stopped);
  EXPECT_EQ(*not_started.stopped,
            "listing stopped: /nonexistent/bootlens-files could not be started (No such file or "
            "directory)");
}

}  // namespace
}  // namespace bootlens
