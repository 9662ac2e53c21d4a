// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <fstream>

#include "diskio/disk_context.h"
#include "files/file_extraction.h"
#include "files/file_listing.h"
#include "test_support.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

// Collects what a listing or a copy delivers.
struct Collected : FileListSink, ExtractSink {
  void OnVolume(const VolumeRecord& v) override { volume = v; }
  void OnEntry(const FileEntry& entry) override { entries.push_back(entry); }
  // Errors and notices share one list, so the message counts in the tests cover both.
  void OnError(const std::string& message) override { messages.push_back(message); }
  void OnWritten(const ExtractedFile& file) override { written.push_back(file); }
  void OnNotice(const std::string& message) override { messages.push_back(message); }
  void OnProgress(const ExtractProgress&) override {}

  // The pointer goes into entries, so a later OnEntry may invalidate it; nullptr means the path
  // was not delivered.
  const FileEntry* Entry(const std::string& path) const {
    for (const FileEntry& entry : entries) {
      if (entry.path == path)
        return &entry;
    }
    return nullptr;
  }
  const ExtractedFile* Written(const std::string& path) const {
    for (const ExtractedFile& file : written) {
      if (file.entry.path == path)
        return &file;
    }
    return nullptr;
  }

  VolumeRecord volume;
  std::vector<FileEntry> entries;
  std::vector<ExtractedFile> written;
  std::vector<std::string> messages;
};

// A FAT32 volume with /dir/inner.txt and /data.bin (64 KiB unless asked otherwise).
std::vector<uint8_t> SmallVolume(size_t data_bytes = 64 << 10) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "dir");
  std::ofstream(dir.path() / "dir" / "inner.txt") << "inner";
  std::string data(data_bytes, 'd');
  std::ofstream(dir.path() / "data.bin") << data;
  const std::string image = (dir.path() / "fat.img").string();
  EXPECT_EQ(
      test::RunCommand("truncate -s 40M " + image + " && mformat -i " + image +
                       " -F :: && mcopy -s -i " + image + " " + (dir.path() / "dir").string() +
                       " " + (dir.path() / "data.bin").string() + " ::/"),
      0);
  return test::ReadFileBytes(image);
}

// Sectors that fail on the medium while libtsk reads them (in its child process) land in the
// parent's ledger, name the directory they hide, and leave the copied file not whole with
// zeros where they were.
TEST(FilesLedger, SectorsTheChildFindsUnreadableReachTheParentsLedger) {
  const std::vector<uint8_t> bytes = SmallVolume();
  Collected plain;
  {
    // A healthy disk with the same bytes is listed first, with runs, to learn which sectors to
    // fail.
    const DiskContext disk = test::ContextOf(std::make_shared<ScriptedDriveSource>(bytes));
    FileListRequest with_runs;
    with_runs.with_runs = true;
    const FileLevelOutcome outcome = ListFiles(disk, 0, with_runs, plain);
    ASSERT_TRUE(outcome.opened) << outcome.open_error;
    EXPECT_FALSE(outcome.stopped);
  }
  const FileEntry* data = plain.Entry("/data.bin");
  const FileEntry* dir = plain.Entry("/dir");
  ASSERT_TRUE(data != nullptr && dir != nullptr);
  // runs[0] is read below, so an entry without runs must end the test here.
  ASSERT_FALSE(data->runs.empty());
  ASSERT_FALSE(dir->runs.empty());
  EXPECT_EQ(plain.volume.type, "FAT32");
  // Runs count in sectors, FailMedium in bytes. A run starting at sector 2000 makes bad_data 2003,
  // failed at byte 1025536. Being three sectors in, it has good data before it that the copy must
  // keep.
  const uint64_t bad_data = data->runs[0].first + 3;
  const uint64_t bad_dir = dir->runs[0].first;

  auto source = std::make_shared<ScriptedDriveSource>(bytes, "/dev/failing");
  source->FailMedium(bad_data * 512, EIO);
  source->FailMedium(bad_dir * 512, EIO);
  // The listing and the copy below share this context, and with it the ledger in unreadable.
  const DiskContext disk = test::ContextOf(source);
  Collected listed;
  ListFiles(disk, 0, {}, listed);
  EXPECT_EQ(listed.Entry("/dir/inner.txt"), nullptr);
  // The one message is for /dir: a listing does not report the bad sector inside /data.bin, which
  // holds content and no directory structure.
  ASSERT_EQ(listed.messages.size(), 1u);
  EXPECT_NE(listed.messages[0].find("/dir: directory not read"), std::string::npos)
      << listed.messages[0];
  EXPECT_NE(listed.messages[0].find("sector " + std::to_string(bad_dir) + " of /dev/failing"),
            std::string::npos)
      << listed.messages[0];
  EXPECT_TRUE(disk.unreadable->ErrorAt(bad_dir).has_value());
  ASSERT_NE(listed.Entry("/dir"), nullptr);
  // The directory itself stays in the listing, marked as damaged, though its contents are missing.
  EXPECT_TRUE(listed.Entry("/dir")->Damaged());
  EXPECT_EQ(listed.Entry("/data.bin")->kind, FileKind::kFile);

  test::TempDir out;
  ExtractRequest request;
  request.destination = out.path();
  Collected copied;
  const ExtractOutcome outcome = ExtractFiles(disk, 0, request, copied);
  EXPECT_EQ(outcome.refused, "");
  EXPECT_FALSE(outcome.stopped) << *outcome.stopped;
  EXPECT_EQ(outcome.files_written, 1u);
  EXPECT_EQ(outcome.files_damaged, 1u);
  EXPECT_EQ(outcome.errors, 1u);  // the directory
  const ExtractedFile* written = copied.Written("/data.bin");
  ASSERT_NE(written, nullptr);
  EXPECT_FALSE(written->whole);
  ASSERT_EQ(written->entry.unreadable.size(), 1u);
  EXPECT_EQ(written->entry.unreadable[0].first, bad_data);
  EXPECT_EQ(disk.unreadable->ErrorAt(bad_data), EIO);
  // Only the failed sector is lost, not the rest of its cluster.
  std::vector<uint8_t> expected(64 << 10, 'd');
  // This is sector 3 of the file, bytes 1536 to 2047, and matches bad_data because the first run
  // holds the start of the file.
  std::fill_n(expected.begin() + 3 * 512, 512, 0);
  EXPECT_EQ(test::ReadFileBytes(out.path() / "data.bin"), expected);
}

// A volume the library cannot open is said with the disk, the sector and the library's reason.
TEST(FilesLedger, AVolumeThatDoesNotOpenIsNamed) {
  // 1 MiB of zeros is 2048 sectors, so sector 64 lies inside the disk and the open fails for want
  // of a file system, not for reading past the end.
  const DiskContext disk = test::ContextOf(
      std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(1 << 20), "/dev/zeros"));
  Collected sink;
  const FileLevelOutcome outcome = ListFiles(disk, 64, {}, sink);
  EXPECT_FALSE(outcome.opened);
  EXPECT_NE(outcome.open_error.find("/dev/zeros: no file system opened at sector 64: "),
            std::string::npos)
      << outcome.open_error;
  // Something must follow the prefix, but the library's own wording is left open.
  EXPECT_GT(outcome.open_error.size(),
            std::string("/dev/zeros: no file system opened at sector 64: ").size());
}

// A cancel during a large file stops the copy within it, not after it: what was written stays,
// counted as damaged and said.
TEST(FilesLedger, ACancelStopsTheCopyWithinALargeFile) {
  // 16 MiB leaves room for a progress report before the copy is complete.
  const std::vector<uint8_t> bytes = SmallVolume(16 << 20);
  const DiskContext disk = test::ContextOf(std::make_shared<ScriptedDriveSource>(bytes));
  struct CancelOnFirstBytes : Collected {
    std::atomic<bool> cancel{false};
    void OnProgress(const ExtractProgress& progress) override {
      // A report with no bytes done must not cancel, or the copy could stop before the file has
      // any content.
      if (progress.bytes_done > 0)
        cancel = true;
    }
  } sink;
  test::TempDir out;
  ExtractRequest request;
  request.destination = out.path();
  // With one path asked for, the counts below concern that file alone.
  request.paths = {"/data.bin"};
  const ExtractOutcome outcome = ExtractFiles(disk, 0, request, sink, &sink.cancel);
  EXPECT_TRUE(outcome.cancelled);
  // A file with bad sectors is counted as written and damaged, but one cut short is counted as
  // damaged alone.
  EXPECT_EQ(outcome.files_written, 0u);
  EXPECT_EQ(outcome.files_damaged, 1u);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find("/data.bin: copy cut short"), std::string::npos)
      << sink.messages[0];
  // file_size throws if the file is gone, so this also checks that the partial copy was kept.
  EXPECT_LT(fs::file_size(out.path() / "data.bin"), 16u << 20);
}

}  // namespace
}  // namespace bootlens
