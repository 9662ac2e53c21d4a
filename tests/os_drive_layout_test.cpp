#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/little_endian.h"
#include "hostile_images.h"
#include "layout/blkid_drive_layout.h"
#include "layout/get_drive_layout.h"
#include "layout/raw_drive_layout.h"
#include "test_support.h"

namespace bootlens {
namespace {

using test::EntrySpec;

// --- The rules that fill what libblkid does not tell -----------------------------------------

BlkidPartition Primary(int partno, uint64_t start, uint64_t size, uint8_t type,
                       uint64_t flags = 0) {
  return {partno, start, size, type, flags, type == 0x05 || type == 0x0F || type == 0x85, false};
}

BlkidPartition Logical(int partno, uint64_t start, uint64_t size, uint8_t type) {
  return {partno, start, size, type, 0, false, true};
}

TEST(BlkidDriveLayout, PrimarySlotsFollowThePartitionNumbers) {
  const BlkidPartitionTable table{
      "dos", "12345678", {Primary(1, 2048, 100, 0x07, 0x80), Primary(3, 4096, 200, 0x83)}};
  const BlkidLayoutResult result = DriveLayoutFromBlkid(table);
  ASSERT_EQ(result.error_number, 0);
  const TDriveLayoutInformation& layout = result.layout;
  EXPECT_EQ(layout.PartitionCount, 4u);
  EXPECT_EQ(layout.Signature, 0x12345678u);
  EXPECT_EQ(layout.PartitionEntry[0].StartingOffset, 2048 * 512);
  EXPECT_EQ(layout.PartitionEntry[0].HiddenSectors, 2048u);
  EXPECT_EQ(layout.PartitionEntry[0].BootIndicator, 1);
  EXPECT_EQ(layout.PartitionEntry[0].PartitionNumber, 1u);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionType, 0);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionLength, 0);
  EXPECT_EQ(layout.PartitionEntry[2].PartitionType, 0x83);
  EXPECT_EQ(layout.PartitionEntry[2].PartitionNumber, 2u);
  EXPECT_EQ(layout.PartitionEntry[2].RecognizedPartition, 1);
}

TEST(BlkidDriveLayout, BootRecordsAreAssumedAtTheFirstLogicalPartitionsDistance) {
  // The first logical lies 2048 sectors into the extended partition; the second is placed with
  // free space before it, the third right behind the second, closer than 2048 sectors.
  const BlkidPartitionTable table{
      "dos",
      "1",
      {Primary(1, 2048, 1000, 0x83), Primary(2, 10000, 90000, 0x85), Logical(5, 12048, 1000, 0x07),
       Logical(6, 30000, 5000, 0x0C), Logical(7, 35100, 100, 0x83)}};
  const BlkidLayoutResult result = DriveLayoutFromBlkid(table);
  ASSERT_EQ(result.error_number, 0);
  const auto& e = result.layout.PartitionEntry;
  EXPECT_EQ(result.layout.PartitionCount, 16u);
  EXPECT_EQ(e[1].RecognizedPartition, 0);  // 85h is extended to libblkid
  EXPECT_EQ(e[1].PartitionNumber, 0u);

  EXPECT_EQ(e[4].HiddenSectors, 2048u);
  EXPECT_EQ(e[4].PartitionNumber, 2u);
  // Link to the second record, assumed 2048 sectors before its logical partition.
  EXPECT_EQ(e[5].PartitionType, 0x05);
  EXPECT_EQ(e[5].StartingOffset, (30000 - 2048) * 512);
  EXPECT_EQ(e[5].HiddenSectors, 30000u - 2048 - 10000);
  EXPECT_EQ(e[5].PartitionLength, (35000 - (30000 - 2048)) * 512);
  EXPECT_EQ(e[5].RecognizedPartition, 0);
  EXPECT_EQ(e[8].HiddenSectors, 2048u);
  EXPECT_EQ(e[8].PartitionNumber, 3u);
  // The third record cannot lie inside the second logical partition: it lies at its end.
  EXPECT_EQ(e[9].StartingOffset, 35000 * 512);
  EXPECT_EQ(e[12].HiddenSectors, 100u);
  EXPECT_EQ(e[12].PartitionNumber, 4u);
  EXPECT_EQ(e[13].PartitionLength, 0);  // the last record has no link
}

TEST(BlkidDriveLayout, TablesThatDoNotFitTheRecord) {
  EXPECT_EQ(DriveLayoutFromBlkid({"gpt", "uuid", {Primary(1, 2048, 100, 0)}}).error_number,
            EOPNOTSUPP);

  const BlkidLayoutResult none = DriveLayoutFromBlkid({});
  EXPECT_EQ(none.error_number, 0);
  EXPECT_EQ(none.layout.PartitionCount, 0u);

  BlkidPartitionTable many{"dos", "", {Primary(1, 100, 1000000, 0x0F)}};
  for (int k = 0; k < 63; ++k)
    many.partitions.push_back(Logical(5 + k, 200 + k * 100, 50, 0x83));
  const BlkidLayoutResult full = DriveLayoutFromBlkid(many);
  EXPECT_EQ(full.error_number, 0);
  EXPECT_EQ(full.layout.PartitionCount, 256u);
  many.partitions.push_back(Logical(68, 200 + 63 * 100, 50, 0x83));
  EXPECT_EQ(DriveLayoutFromBlkid(many).error_number, ENOBUFS);
}

// --- Images made by sfdisk: the system's view against the rebuild from raw sectors ----------

std::string Sfdisk() {
  return std::filesystem::exists("/usr/sbin/sfdisk") ? "/usr/sbin/sfdisk" : "sfdisk";
}

// A file of zeros.
void CreateZeroFile(const std::filesystem::path& path, uintmax_t bytes) {
  std::ofstream{path};
  std::filesystem::resize_file(path, bytes);
}

// An image of `mib` MiB partitioned by sfdisk with `script`; empty path when sfdisk is missing.
std::filesystem::path SfdiskImage(const test::TempDir& dir, const std::string& name, int mib,
                                  const std::string& script) {
  const auto image = dir.path() / name;
  const auto script_file = dir.path() / (name + ".sfdisk");
  std::ofstream(script_file) << script;
  CreateZeroFile(image, static_cast<uintmax_t>(mib) << 20);
  std::string output;
  const int status = test::RunCommand(
      Sfdisk() + " --quiet '" + image.string() + "' < '" + script_file.string() + "'", &output);
  EXPECT_EQ(status, 0) << output;
  return image;
}

void WriteImage(const std::filesystem::path& path, const test::DiskBytes& disk) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(disk.bytes().data()),
            static_cast<std::streamsize>(disk.bytes().size()));
}

SectorBuffer SectorZero(const std::filesystem::path& image) {
  SectorBuffer sector{};
  std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(sector.data()), 512);
  return sector;
}

struct BothViews {
  std::optional<TDriveLayoutInformation> reported;
  TDriveLayoutInformation rebuilt;
  std::vector<std::string> messages;
};

BothViews ViewsOf(const std::filesystem::path& image) {
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths({image.string()}));
  BothViews views;
  views.reported = GetDriveLayout(0, [&](const std::string& m) { views.messages.push_back(m); });
  views.rebuilt = BuildDriveLayoutFromSectors(0, SectorZero(image));
  return views;
}

// Compares the two views entry by entry: `all` for every field, otherwise only the fields
// libblkid reports (extent, type and numbering of partitions, not links or EBR offsets).
void ExpectAgreement(const BothViews& views, bool all) {
  ASSERT_TRUE(views.reported.has_value());
  const TDriveLayoutInformation& os = *views.reported;
  const TDriveLayoutInformation& raw = views.rebuilt;
  ASSERT_EQ(os.PartitionCount, raw.PartitionCount);
  EXPECT_EQ(os.Signature, raw.Signature);
  for (size_t i = 0; i < os.PartitionCount; ++i) {
    const TPartitionInformation& a = os.PartitionEntry[i];
    const TPartitionInformation& b = raw.PartitionEntry[i];
    const bool link = i >= 4 && i % 4 != 0;
    const bool logical = i >= 4 && i % 4 == 0;
    if (!all && link)
      continue;
    EXPECT_EQ(a.StartingOffset, b.StartingOffset) << "entry " << i + 1;
    EXPECT_EQ(a.PartitionLength, b.PartitionLength) << "entry " << i + 1;
    if (all || !logical) {
      EXPECT_EQ(a.HiddenSectors, b.HiddenSectors) << "entry " << i + 1;
    }
    EXPECT_EQ(a.PartitionNumber, b.PartitionNumber) << "entry " << i + 1;
    EXPECT_EQ(a.PartitionType, b.PartitionType) << "entry " << i + 1;
    EXPECT_EQ(a.BootIndicator, b.BootIndicator) << "entry " << i + 1;
    EXPECT_EQ(a.RecognizedPartition, b.RecognizedPartition) << "entry " << i + 1;
  }
}

TEST(DriveLayoutViews, AgreeOnSfdiskImages) {
  if (!test::HaveTool("sfdisk"))
    GTEST_SKIP() << "sfdisk is not installed";
  test::TempDir dir;
  struct Case {
    const char* name;
    const char* script;
    uint32_t count;
  } cases[] = {
      {"primaries.img", "label: dos\nlabel-id: 0x0BADCAFE\n,4M,7,*\n,4M,c\n", 4},
      {"logicals.img", "label: dos\nlabel-id: 0x12345678\n,8M,83\n,,E\n,4M,7\n,8M,c\n,,83\n", 16},
      {"gaps.img", "label: dos\nlabel-id: 0x2\n,8M,83,*\n,,f\n,4M,7\n40960,8M,c\n71680,,83\n", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BothViews views = ViewsOf(SfdiskImage(dir, c.name, 64, c.script));
    EXPECT_TRUE(views.messages.empty());
    ASSERT_TRUE(views.reported.has_value());
    EXPECT_EQ(views.reported->PartitionCount, c.count);
    ExpectAgreement(views, true);
  }
}

TEST(DriveLayoutViews, AgreeOnWhatLibblkidReportsForTheSampleImage) {
  // Its later boot records lie one sector before their logical partitions, nearer than the
  // first one does: only what libblkid reports can agree.
  const BothViews views = ViewsOf(test::SampleImagePath());
  EXPECT_EQ(views.reported->PartitionCount, 16u);
  ExpectAgreement(views, false);
}

TEST(GetDriveLayout, FailuresBeforeAndAfterTheOpen) {
  test::TempDir dir;
  const auto zeros = dir.path() / "zeros.img";
  CreateZeroFile(zeros, 1 << 20);
  const auto gpt = test::HaveTool("sfdisk") ? SfdiskImage(dir, "gpt.img", 8, "label: gpt\n,2M\n")
                                            : std::filesystem::path();
  ScopedActiveCatalogue catalogue(DriveCatalogue::FromPaths(
      {(dir.path() / "missing.img").string(), zeros.string(), dir.path().string(), gpt.string()}));
  std::vector<std::string> messages;
  const auto box = [&](const std::string& m) { messages.push_back(m); };

  EXPECT_FALSE(GetDriveLayout(-1, box));
  EXPECT_FALSE(GetDriveLayout(256, box));
  EXPECT_FALSE(GetDriveLayout(9, box));  // no such drive
  EXPECT_FALSE(GetDriveLayout(0, box));  // cannot be opened
  EXPECT_TRUE(messages.empty());

  // No partition table: the system sees no partitions.
  const auto none = GetDriveLayout(1, box);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->PartitionCount, 0u);
  EXPECT_TRUE(messages.empty());

  // Opened, but libblkid cannot probe a directory.
  EXPECT_FALSE(GetDriveLayout(2, box));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Invalid argument   87");

  if (!gpt.empty()) {
    EXPECT_FALSE(GetDriveLayout(3, box));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Operation not supported   50");
  }
}

// --- The button ------------------------------------------------------------------------------

struct LayoutWindow {
  explicit LayoutWindow(const std::vector<std::string>& images)
      : LayoutWindow(DriveCatalogue::FromPaths(images)) {}
  explicit LayoutWindow(DriveCatalogue drives)
      : catalogue(std::move(drives)),
        view([this](const std::string& m) { messages.push_back(m); }),
        form(view) {
    form.FormCreate();
  }
  void SelectDrive(int drive) {
    view.SetDriveNumber(drive);
    form.SpinEdit1Change();
  }
  std::vector<std::string> Lines(PaneId id) const { return view.PaneAt(id).Lines(); }

  ScopedActiveCatalogue catalogue;
  std::vector<std::string> messages;
  MemoryView view;
  MainForm form;
};

TEST(ButtonIOCLT, ShowsBothViewsAndNothingOfAnEarlierDrive) {
  if (!test::HaveTool("sfdisk"))
    GTEST_SKIP() << "sfdisk is not installed";
  test::TempDir dir;
  const auto logicals =
      SfdiskImage(dir, "logicals.img", 32, "label: dos\n,4M,83\n,,E\n,4M,7\n,,c\n");
  const auto primaries = SfdiskImage(dir, "primaries.img", 8, "label: dos\n,2M,7\n");
  LayoutWindow w({logicals.string(), primaries.string()});

  w.form.ButtonIOCLTClick();
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2).size(), 2u + 8 * 12);
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2), w.Lines(PaneId::kIOCTL1));
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[0], "PartitionCount  = 12");

  w.SelectDrive(1);
  EXPECT_TRUE(w.Lines(PaneId::kIOCTL1).empty());  // cleared with the other panes
  w.form.ButtonIOCLTClick();
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2).size(), 2u + 8 * 4);
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2), w.Lines(PaneId::kIOCTL1));
  EXPECT_TRUE(w.messages.empty());
}

TEST(ButtonIOCLT, OverlongChainEndsTheCommandAndKeepsTheRawPane) {
  test::TempDir dir;
  test::DiskBytes disk(4096);
  SectorBuffer mbr{};
  test::PutEntry(mbr, 1, {.type = 0x0F, .start = 100, .size = 1000});
  test::PutSignature(mbr);
  disk.PutSector(0, mbr);
  // A boot record that links back to itself.
  disk.PutSector(100, test::EbrSector({.type = 0x83, .start = 1, .size = 10},
                                      {.type = 0x05, .start = 0, .size = 1000}));
  const auto image = dir.path() / "loop.img";
  WriteImage(image, disk);
  LayoutWindow w({image.string()});

  w.view.Pane(PaneId::kIOCTL1).Append("former text");
  w.form.ButtonIOCLTClick();
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_NE(w.messages[0].find("BuildDriveLayoutFromSectors"), std::string::npos);
  EXPECT_NE(w.messages[0].find("255 entries"), std::string::npos);
  EXPECT_EQ(w.Lines(PaneId::kIOCTL1), std::vector<std::string>{"former text"});
  // libblkid's own walk stops at the repeated record: the system's view is shown.
  ASSERT_FALSE(w.Lines(PaneId::kIOCTL2).empty());
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[0], "PartitionCount  = 8");
}

TEST(ButtonIOCLT, WithoutAccessTheRawViewStillListsTheMbrCopy) {
  test::DiskBytes disk(8192);
  SectorBuffer mbr{};
  test::PutEntry(mbr, 1, {.type = 0x07, .start = 2048, .size = 4096});
  test::PutSignature(mbr);
  disk.PutSector(0, mbr);
  auto drive = std::make_shared<ScriptedDriveSource>(disk.bytes());
  LayoutWindow w(test::CatalogueOf({drive}));
  drive->FailOpen(EACCES);  // rights lost after the MBR was shown
  w.messages.clear();

  w.form.ButtonIOCLTClick();
  EXPECT_TRUE(w.Lines(PaneId::kIOCTL2).empty());
  EXPECT_TRUE(w.messages.empty());
  const auto raw = w.Lines(PaneId::kIOCTL1);
  ASSERT_EQ(raw.size(), 2u + 8 * 4);
  EXPECT_EQ(raw[3], "StartingOffsetSect  = 00000800h");
}

TEST(ButtonIOCLT, EveryHostileImageEndsWithBothPanesOrTheWordedBound) {
  test::TempDir dir;
  for (const auto& hostile : test::HostileImages()) {
    SCOPED_TRACE(hostile.name);
    const auto image = dir.path() / "hostile.img";
    {
      std::ofstream out(image, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(hostile.bytes.data()),
                static_cast<std::streamsize>(hostile.bytes.size()));
    }
    LayoutWindow w({image.string()});
    w.messages.clear();
    w.form.ButtonIOCLTClick();

    const auto raw = w.Lines(PaneId::kIOCTL1);
    const bool bound_hit =
        !w.messages.empty() && w.messages.back().find("255 entries") != std::string::npos;
    EXPECT_NE(raw.empty(), !bound_hit);
    if (!raw.empty()) {
      const uint32_t count = static_cast<uint32_t>(std::stoul(raw[0].substr(18)));
      EXPECT_LE(count, 252u);
      EXPECT_EQ(raw.size(), 2u + 8 * count);
    }
    const auto reported = w.Lines(PaneId::kIOCTL2);
    if (!reported.empty()) {
      EXPECT_EQ(reported[0].rfind("PartitionCount  = ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace bootlens
