// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "diskio/image_file_source.h"
#include "diskio/scripted_drive_source.h"
#include "partitions/extended_chain_walk.h"
#include "test_disk_image.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

TEST(PathReadSession, AnswersEachReadAsASingleReadWould) {
  test::TempDir dir;
  std::vector<uint8_t> bytes(1024);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7);
  test::WriteImage(dir.path() / "disk.img", bytes);
  fs::create_directory(dir.path() / "folder");

  struct Case {
    const char* name;
    uint64_t offset;
    int error;
    uint32_t bytes_read;
  };
  const Case cases[] = {
      {"disk.img", 512, 0, 512},
      {"disk.img", 768, ENODATA, 256},  // the image ends inside the sector
      {"missing.img", 0, ENOENT, 0},
      {"folder", 0, EISDIR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.offset));
    const ImageFileSource source((dir.path() / c.name).string());
    const auto session = source.OpenReadSession();
    SectorBuffer sector{};
    for (int attempt = 0; attempt < 2; ++attempt) {  // a failed open fails every read
      const RawReadResult read = session->ReadAt(c.offset, sector);
      EXPECT_EQ(read.error_number, c.error);
      EXPECT_EQ(read.bytes_read, c.bytes_read);
    }
    if (c.error == 0) {
      EXPECT_EQ(sector[0], bytes[c.offset]);
    }
  }
}

TEST(PathReadSession, KeepsTheFileItOpenedUntilItGoes) {
  test::TempDir dir;
  const fs::path path = dir.path() / "disk.img";
  test::WriteImage(path, std::vector<uint8_t>(512, 0xAB));
  const ImageFileSource source(path.string());
  const auto session = source.OpenReadSession();
  SectorBuffer sector{};
  ASSERT_EQ(session->ReadAt(0, sector).error_number, 0);
  fs::remove(path);
  // The session's reads go on from its one open; a single read opens the path again.
  EXPECT_EQ(session->ReadAt(0, sector).error_number, 0);
  EXPECT_EQ(sector[511], 0xAB);
  EXPECT_EQ(source.ReadAt(0, sector).error_number, ENOENT);
}

// Counts the sessions a walk opens; reads go to the scripted bytes as usual.
class SessionCountingSource : public ScriptedDriveSource {
 public:
  using ScriptedDriveSource::ScriptedDriveSource;
  std::unique_ptr<ReadSession> OpenReadSession() const override {
    ++sessions;
    return ScriptedDriveSource::OpenReadSession();
  }
  mutable int sessions = 0;
};

TEST(ExtendedChainWalk, OpensItsDiskOnceForTheWholeChain) {
  // A chain of 50 records from sector 2 on, each linking to the next two sectors further.
  constexpr uint32_t kRecords = 50;
  test::DiskBytes disk(2 + 2 * kRecords);
  for (uint32_t k = 0; k < kRecords; ++k) {
    const test::EntrySpec link =
        k + 1 < kRecords ? test::EntrySpec{.type = 0x05, .start = 2 * (k + 1), .size = 2}
                         : test::EntrySpec{};
    disk.PutEbr(2 + 2 * k, {.type = 0x83, .start = 1, .size = 1}, link);
  }
  const auto source = std::make_shared<SessionCountingSource>(disk.bytes());
  const ExtendedChain chain = WalkExtendedChain(test::ContextOf(source), 2, 2 * kRecords, 1000);
  EXPECT_EQ(chain.records.size(), static_cast<size_t>(kRecords));
  EXPECT_EQ(chain.stop, ChainStop::kLastRecord);
  EXPECT_EQ(source->sessions, 1);
  EXPECT_EQ(source->ReadCount(), static_cast<size_t>(kRecords));
}

}  // namespace
}  // namespace bootlens
