// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/image_file_source.h"
#include "diskio/little_endian.h"
#include "hostile_images.h"
#include "layout/blkid_drive_layout.h"
#include "layout/get_drive_layout.h"
#include "layout/raw_drive_layout.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

using test::EntrySpec;

// --- The rules that fill what libblkid does not tell -----------------------------------------

BlkidPartition Primary(int partno, uint64_t start, uint64_t size, uint8_t type,
                       uint64_t flags = 0) {
  // The sixth value is derived from the type: 05h, 0Fh and 85h are the extended types, so
  // Primary(2, ..., 0x85) describes a container and not a data partition. The last value is false
  // here and true in Logical.
  return {partno, start, size, type, flags, type == 0x05 || type == 0x0F || type == 0x85, false};
}

// Logical partitions are numbered from 5 whatever the primaries are, so callers pass 5 for the
// first one.
BlkidPartition Logical(int partno, uint64_t start, uint64_t size, uint8_t type) {
  return {partno, start, size, type, 0, false, true};
}

// Partition numbers 1 and 3 with no 2 between them: the number minus one picks the slot, so entry
// 1 stays zero and the count is still 4, the whole primary table.
TEST(BlkidDriveLayout, PrimarySlotsFollowThePartitionNumbers) {
  const BlkidPartitionTable table{
      "dos", "12345678", {Primary(1, 2048, 100, 0x07, 0x80), Primary(3, 4096, 200, 0x83)}};
  const BlkidLayoutResult result = DriveLayoutFromBlkid(table, 512);
  ASSERT_EQ(result.error_number, 0);
  const TDriveLayoutInformation& layout = result.layout;
  EXPECT_EQ(layout.PartitionCount, 4u);
  // The id arrives as text and is read as hexadecimal.
  EXPECT_EQ(layout.Signature, 0x12345678u);
  EXPECT_EQ(layout.PartitionEntry[0].StartingOffset, 2048 * 512);
  EXPECT_EQ(layout.PartitionEntry[0].HiddenSectors, 2048u);
  // The flags value 0x80 of the first partition becomes a BootIndicator of 1.
  EXPECT_EQ(layout.PartitionEntry[0].BootIndicator, 1);
  EXPECT_EQ(layout.PartitionEntry[0].PartitionNumber, 1u);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionType, 0);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionLength, 0);
  EXPECT_EQ(layout.PartitionEntry[2].PartitionType, 0x83);
  // PartitionNumber counts the recognized partitions in order, not the slots: partition 3 is the
  // second one in use and gets 2.
  EXPECT_EQ(layout.PartitionEntry[2].PartitionNumber, 2u);
  EXPECT_EQ(layout.PartitionEntry[2].RecognizedPartition, 1);
}

// Three logical partitions after the four primary slots. Each takes a group of four entries, so 5,
// 6 and 7 land in slots 4, 8 and 12 and the count is 4 + 3 * 4 = 16.
TEST(BlkidDriveLayout, OnlyWhatLibblkidReportsIsFilledIn) {
  const BlkidPartitionTable table{
      "dos",
      "1",
      {Primary(1, 2048, 1000, 0x83), Primary(2, 10000, 90000, 0x85), Logical(5, 12048, 1000, 0x07),
       Logical(6, 30000, 5000, 0x0C), Logical(7, 35100, 100, 0x83)}};
  for (const uint32_t sector_size : {512u, 4096u}) {
    SCOPED_TRACE(sector_size);
    const BlkidLayoutResult result = DriveLayoutFromBlkid(table, sector_size);
    ASSERT_EQ(result.error_number, 0);
    const auto& e = result.layout.PartitionEntry;
    EXPECT_EQ(result.layout.PartitionCount, 16u);
    // libblkid counts 512-byte units; HiddenSectors counts the drive's own sectors.
    EXPECT_EQ(e[0].StartingOffset, 2048 * 512);
    // The byte offset is the same for both sector sizes, but this count is not: 2048 units of 512
    // bytes are 2048 sectors of 512 bytes or 256 sectors of 4096.
    EXPECT_EQ(e[0].HiddenSectors, 2048u * 512 / sector_size);
    EXPECT_EQ(e[1].RecognizedPartition, 0);  // 85h is extended to libblkid
    // An extended partition gets no number, so numbering runs on past it: entry 0 is 1 and the
    // logicals are 2, 3 and 4, which is why entry 12 below ends with 4.
    EXPECT_EQ(e[1].PartitionNumber, 0u);
    for (const size_t slot : {4u, 8u, 12u}) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(e[slot].HiddenSectors, 0u);  // not reported: where its boot record lies
      EXPECT_EQ(e[slot].RecognizedPartition, 1);
      EXPECT_EQ(e[slot + 1].StartingOffset, 0);  // links are not reported at all
      EXPECT_EQ(e[slot + 1].PartitionLength, 0);
      EXPECT_EQ(e[slot + 1].HiddenSectors, 0u);
      EXPECT_EQ(e[slot + 1].PartitionType, 0);
    }
    EXPECT_EQ(e[4].StartingOffset, 12048 * 512);
    EXPECT_EQ(e[8].PartitionLength, 5000 * 512);
    EXPECT_EQ(e[12].PartitionType, 0x83);
    EXPECT_EQ(e[12].PartitionNumber, 4u);
  }
}

// Three borders of the conversion: a table that is not a DOS one is refused, an empty table is a
// success with no entries, and a table with too many logical partitions fails instead of being cut
// short.
TEST(BlkidDriveLayout, TablesThatDoNotFitTheRecord) {
  EXPECT_EQ(DriveLayoutFromBlkid({"gpt", "uuid", {Primary(1, 2048, 100, 0)}}, 512).error_number,
            EOPNOTSUPP);

  const BlkidLayoutResult none = DriveLayoutFromBlkid({}, 512);
  EXPECT_EQ(none.error_number, 0);
  EXPECT_EQ(none.layout.PartitionCount, 0u);

  BlkidPartitionTable many{"dos", "", {Primary(1, 100, 1000000, 0x0F)}};
  // 63 logical partitions, numbers 5 to 67, fill the record exactly: 4 + 63 * 4 = 256 entries.
  for (int k = 0; k < 63; ++k)
    many.partitions.push_back(Logical(5 + k, 200 + k * 100, 50, 0x83));
  const BlkidLayoutResult full = DriveLayoutFromBlkid(many, 512);
  EXPECT_EQ(full.error_number, 0);
  EXPECT_EQ(full.layout.PartitionCount, 256u);
  // One more would need 260 entries, so the same table that just succeeded must now give ENOBUFS.
  many.partitions.push_back(Logical(68, 200 + 63 * 100, 50, 0x83));
  EXPECT_EQ(DriveLayoutFromBlkid(many, 512).error_number, ENOBUFS);
}

// --- Images made by sfdisk: the system's view against the rebuild from raw sectors ----------

SectorBuffer SectorZero(const std::filesystem::path& image) {
  // Zeroed first, so whatever a short or failed read does not deliver stays zero.
  SectorBuffer sector{};
  std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(sector.data()), 512);
  return sector;
}

// `reported` is empty when GetDriveLayout fails; `rebuilt` has no such state. `messages` holds
// what GetDriveLayout said on the way.
struct BothViews {
  std::optional<TDriveLayoutInformation> reported;
  TDriveLayoutInformation rebuilt;
  std::vector<std::string> messages;
};

// Runs both paths on one disk context. The rebuild also takes sector 0, which is read here
// straight from the file, and its result does not pass through libblkid.
BothViews ViewsOf(const std::filesystem::path& image, std::optional<uint32_t> sector_size = {}) {
  const DiskContext disk =
      MakeDiskContext(std::make_shared<ImageFileSource>(image.string()), sector_size);
  BothViews views;
  views.reported = GetDriveLayout(disk, [&](const std::string& m) { views.messages.push_back(m); });
  views.rebuilt = BuildDriveLayoutFromSectors(disk, SectorZero(image));
  return views;
}

// Both views of `image`, compared entry by entry: the system reports `count` entries and no
// message; every field libblkid reports must agree, and every field it does not (the links, a
// logical partition's HiddenSectors) must be 0 in its view.
void ExpectViewsAgree(const std::filesystem::path& image, uint32_t count) {
  const BothViews views = ViewsOf(image);
  EXPECT_TRUE(views.messages.empty());
  // Fatal, because the next lines dereference the optional.
  ASSERT_TRUE(views.reported.has_value());
  const TDriveLayoutInformation& os = *views.reported;
  const TDriveLayoutInformation& raw = views.rebuilt;
  EXPECT_EQ(os.PartitionCount, count);
  // Also fatal: the loop takes its bound from one view and indexes both, so differing counts would
  // compare entries that do not belong together.
  ASSERT_EQ(os.PartitionCount, raw.PartitionCount);
  EXPECT_EQ(os.Signature, raw.Signature);
  for (size_t i = 0; i < os.PartitionCount; ++i) {
    const TPartitionInformation& a = os.PartitionEntry[i];
    const TPartitionInformation& b = raw.PartitionEntry[i];
    // From entry 4 on, entries come in groups of four with the logical partition first: 4, 8 and
    // 12 are logical, while 5 to 7 and 9 to 11 count as links and must be zero in the system's
    // view.
    const bool link = i >= 4 && i % 4 != 0;
    const bool logical = i >= 4 && i % 4 == 0;
    if (link) {
      EXPECT_EQ(a.StartingOffset, 0) << "entry " << i + 1;
      EXPECT_EQ(a.PartitionLength, 0) << "entry " << i + 1;
      EXPECT_EQ(a.HiddenSectors, 0u) << "entry " << i + 1;
      EXPECT_EQ(a.PartitionType, 0) << "entry " << i + 1;
      continue;
    }
    EXPECT_EQ(a.StartingOffset, b.StartingOffset) << "entry " << i + 1;
    EXPECT_EQ(a.PartitionLength, b.PartitionLength) << "entry " << i + 1;
    // The rebuild knows where the boot record lies and so has a value here even for logical
    // partitions; the system's view must show 0 for those and must match for primaries.
    EXPECT_EQ(a.HiddenSectors, logical ? 0u : b.HiddenSectors) << "entry " << i + 1;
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
    // The expected PartitionCount: 4 for primaries alone, and 4 more for each logical partition.
    // In gaps.img the explicit starts 40960 and 71680 leave free space in the chain: the 8M
    // partition at 40960 takes 16384 sectors and ends at 57343.
    uint32_t count;
  } cases[] = {
      {"primaries.img", "label: dos\nlabel-id: 0x0BADCAFE\n,4M,7,*\n,4M,c\n", 4},
      {"logicals.img", test::kSfdiskLogicalsScript, 16},
      {"gaps.img", "label: dos\nlabel-id: 0x2\n,8M,83,*\n,,f\n,4M,7\n40960,8M,c\n71680,,83\n", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectViewsAgree(test::SfdiskImage(dir.path() / c.name, 64, c.script), c.count);
  }
}

// parted keeps other gaps between boot records and logical partitions than sfdisk, and a long
// sfdisk chain has later records nearer their partitions: nothing may be guessed there.
TEST(DriveLayoutViews, AgreeOnPartedAndLongSfdiskChains) {
  // Each tool is tested if it is installed, so a machine with just one of them still runs its
  // half.
  test::TempDir dir;
  if (test::HaveTool("parted")) {
    SCOPED_TRACE("parted");
    const auto image = dir.path() / "parted.img";
    test::WriteZeroImage(image, 64 << 20);
    std::string output;
    // 2>&1 brings parted's error text into `output`, which is printed if the command fails. One
    // primary, one extended and three logical partitions give the 16 entries expected below.
    ASSERT_EQ(test::RunCommand("parted -s '" + image.string() +
                                   "' mklabel msdos mkpart primary fat32 1MiB 9MiB"
                                   " mkpart extended 9MiB 100% mkpart logical ext2 10MiB 20MiB"
                                   " mkpart logical fat16 21MiB 30MiB"
                                   " mkpart logical linux-swap 32MiB 40MiB 2>&1",
                               &output),
              0)
        << output;
    ExpectViewsAgree(image, 16);
  }
  if (test::HaveTool("sfdisk")) {
    SCOPED_TRACE("partitions up to number 60, as many as sfdisk makes");
    std::string script = "label: dos\n,,E\n";
    // 56 logical partitions numbered 5 to 60 give 4 + 4 * 56 = 228 entries, still within the 256
    // the record holds.
    for (int i = 0; i < 56; ++i)
      script += ",1M,83\n";
    ExpectViewsAgree(test::SfdiskImage(dir.path() / "sixty.img", 160, script), 4 + 4 * 56);
  }
}

TEST(DriveLayoutViews, AgreeOnWhatLibblkidReportsForTheSampleImage) {
  // Its later boot records lie one sector before their logical partitions, nearer than the
  // first one does: only what libblkid reports can agree.
  ExpectViewsAgree(test::SampleImagePath(), 16);
}

// A failed open returns nothing and stays silent, while a table refused after the open also gives
// one message. The steps share `messages`, so the checks that it is still empty are what make the
// last count of 1 meaningful.
TEST(GetDriveLayout, FailuresBeforeAndAfterTheOpen) {
  test::TempDir dir;
  const auto zeros = dir.path() / "zeros.img";
  test::WriteZeroImage(zeros, 1 << 20);
  // Without sfdisk the path stays empty, and that turns off just the GPT step at the end; the
  // other steps need no tool.
  const auto gpt = test::HaveTool("sfdisk")
                       ? test::SfdiskImage(dir.path() / "gpt.img", 8, "label: gpt\n,2M\n")
                       : std::filesystem::path();
  const auto disk = [](const std::filesystem::path& path) {
    return MakeDiskContext(std::make_shared<ImageFileSource>(path.string()));
  };
  std::vector<std::string> messages;
  const auto box = [&](const std::string& m) { messages.push_back(m); };

  EXPECT_FALSE(GetDriveLayout(disk(dir.path() / "missing.img"), box));  // cannot be opened
  EXPECT_TRUE(messages.empty());

  // No partition table: the system sees no partitions.
  const auto none = GetDriveLayout(disk(zeros), box);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->PartitionCount, 0u);
  EXPECT_TRUE(messages.empty());

  // A directory is no disk: refused at the open, before libblkid sees it.
  EXPECT_FALSE(GetDriveLayout(disk(dir.path()), box));
  EXPECT_TRUE(messages.empty());

  if (!gpt.empty()) {
    // libblkid can read this table, but the drive layout record has no form for it, so the call
    // fails with a message instead of returning an empty layout.
    EXPECT_FALSE(GetDriveLayout(disk(gpt), box));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Operation not supported   50");
  }
}

// --- The button ------------------------------------------------------------------------------

struct LayoutWindow {
  explicit LayoutWindow(const std::vector<std::string>& images)
      : LayoutWindow(DriveCatalogue::FromPaths(images)) {}
  // The catalogue is made active before the form is created, since FormCreate already works on the
  // drives. Tests that expect an exact number of messages after a click must allow for what this
  // start-up may have reported.
  explicit LayoutWindow(DriveCatalogue drives)
      : catalogue(std::move(drives)),
        view([this](const std::string& m) { messages.push_back(m); }),
        form(view) {
    form.FormCreate();
  }
  // Does by hand what the spin box does in the window: the number is set first, then the change
  // handler runs and picks it up.
  void SelectDrive(int drive) {
    view.SetDriveNumber(drive);
    form.SpinEdit1Change();
  }
  std::vector<std::string> Lines(PaneId id) const { return view.PaneAt(id).Lines(); }

  // The order of these members matters. The view's callback writes to `messages` and the form
  // keeps working on `view`, so each is declared after what it uses; destruction runs the other
  // way round.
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
      test::SfdiskImage(dir.path() / "logicals.img", 32, "label: dos\n,4M,83\n,,E\n,4M,7\n,,c\n");
  const auto primaries = test::SfdiskImage(dir.path() / "primaries.img", 8, "label: dos\n,2M,7\n");
  LayoutWindow w({logicals.string(), primaries.string()});

  // A primary, an extended and two logical partitions make 4 + 2 * 4 = 12 entries. A pane shows 2
  // heading lines and 8 lines per entry, hence 98 lines.
  w.form.ButtonIOCLTClick();
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2).size(), 2u + 8 * 12);
  EXPECT_EQ(w.Lines(PaneId::kIOCTL1).size(), 2u + 8 * 12);
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[0], "PartitionCount  = 12");
  // The first logical partition: its start agrees, its HiddenSectors is not reported.
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[2 + 8 * 4 + 1], w.Lines(PaneId::kIOCTL1)[2 + 8 * 4 + 1]);
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[2 + 8 * 4 + 3], "HiddenSectors       = 00000000h");
  EXPECT_EQ(w.Lines(PaneId::kIOCTL1)[2 + 8 * 4 + 3], "HiddenSectors       = 00000800h");

  w.SelectDrive(1);
  EXPECT_TRUE(w.Lines(PaneId::kIOCTL1).empty());  // cleared with the other panes
  w.form.ButtonIOCLTClick();
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2).size(), 2u + 8 * 4);
  // With primaries alone there is no field that libblkid leaves out, so the panes must be equal
  // line by line.
  EXPECT_EQ(w.Lines(PaneId::kIOCTL2), w.Lines(PaneId::kIOCTL1));
  EXPECT_TRUE(w.messages.empty());
}

TEST(ButtonIOCLT, AChainLinkingBackEndsThereAndAnOverlongOneEndsTheCommand) {
  test::TempDir dir;
  // Builds an extended partition at sector 100 with a boot record every 10 sectors. Links count
  // from the start of the extended partition: record 0 at sector 100 links to 10, which is record
  // 1 at sector 110. The last record links to `last_link`, and 0 there leads back to sector 100,
  // the first record.
  const auto chain_image = [&](const std::string& name, int records, uint32_t last_link) {
    test::DiskBytes disk = test::MbrDisk({{.type = 0x0F, .start = 100, .size = 1000}}, 4096);
    for (int k = 0; k < records; ++k) {
      const bool last = k + 1 == records;
      const uint32_t next = last ? last_link : static_cast<uint32_t>(10 * (k + 1));
      disk.PutEbr(100 + 10 * static_cast<uint64_t>(k), {.type = 0x83, .start = 1, .size = 5},
                  {.type = 0x05, .start = next, .size = 10});
    }
    const auto image = dir.path() / name;
    test::WriteImage(image, disk.bytes());
    return image.string();
  };
  {
    SCOPED_TRACE("the third record links back to the first");
    LayoutWindow w({chain_image("loop.img", 3, 0)});
    w.form.ButtonIOCLTClick();
    EXPECT_TRUE(w.messages.empty());
    ASSERT_FALSE(w.Lines(PaneId::kIOCTL1).empty());
    // The walk stops at the record it has already seen, so three records give 4 + 3 * 4 = 16
    // entries and no message.
    EXPECT_EQ(w.Lines(PaneId::kIOCTL1)[0], "PartitionCount  = 16");
    ASSERT_FALSE(w.Lines(PaneId::kIOCTL2).empty());
    EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[0], "PartitionCount  = 16");
  }
  {
    SCOPED_TRACE("63 records: one more than the raw view's count holds, as many as the record");
    LayoutWindow w({chain_image("long.img", 63, 0)});
    // Text put in beforehand shows that a raw view which fails leaves its pane as it was, rather
    // than emptying it or filling it in part.
    w.view.Pane(PaneId::kIOCTL1).Append("former text");
    w.form.ButtonIOCLTClick();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_NE(w.messages.back().find("BuildDriveLayoutFromSectors"), std::string::npos);
    // 63 records need 4 + 63 * 4 = 256 entries, one above the raw view's bound of 255; 62 records
    // would need 252 and fit. The system's view can still hold 256.
    EXPECT_NE(w.messages.back().find("255 entries"), std::string::npos);
    EXPECT_EQ(w.Lines(PaneId::kIOCTL1), std::vector<std::string>{"former text"});
    ASSERT_FALSE(w.Lines(PaneId::kIOCTL2).empty());
    EXPECT_EQ(w.Lines(PaneId::kIOCTL2)[0], "PartitionCount  = 256");
  }
  {
    // The system's view would not fit the record either: said without asking libblkid, whose
    // walk of a long chain takes time quadratic in its length.
    SCOPED_TRACE("64 records: more than the record holds");
    LayoutWindow w({chain_image("longer.img", 64, 0)});
    w.form.ButtonIOCLTClick();
    // Both views fail, each with its own message. The system's view runs first, so its message is
    // at the front and the raw view's at the back.
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages.front(), "No buffer space available   122");
    EXPECT_TRUE(w.Lines(PaneId::kIOCTL2).empty());
    EXPECT_NE(w.messages.back().find("255 entries"), std::string::npos);
  }
}

TEST(ButtonIOCLT, WithoutAccessTheRawViewStillListsTheMbrCopy) {
  auto drive =
      test::ScriptedDrive(test::MbrDisk({{.type = 0x07, .start = 2048, .size = 4096}}, 8192));
  LayoutWindow w(test::CatalogueOf({drive}));
  // The drive must still open while the window is built, because that is when sector 0 is read and
  // kept; failing earlier would leave nothing for the raw view to list.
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
    test::WriteImage(image, hostile.bytes);
    LayoutWindow w({image.string()});
    // Drops what creating the form reported, so that the messages examined below come from the
    // click.
    w.messages.clear();
    w.form.ButtonIOCLTClick();

    const auto raw = w.Lines(PaneId::kIOCTL1);
    const bool bound_hit =
        !w.messages.empty() && w.messages.back().find("255 entries") != std::string::npos;
    // Says that the raw pane is empty exactly when the bound was reported: a pane left empty
    // without the message fails, and so does a filled pane with it.
    EXPECT_NE(raw.empty(), !bound_hit);
    if (!raw.empty()) {
      // "PartitionCount  = " is 18 characters long, so the number starts at index 18.
      const uint32_t count = static_cast<uint32_t>(std::stoul(raw[0].substr(18)));
      // Entries come in groups of four, so 4 + 62 * 4 = 252 is the largest count that stays within
      // 255.
      EXPECT_LE(count, 252u);
      EXPECT_EQ(raw.size(), 2u + 8 * count);
    }
    const auto reported = w.Lines(PaneId::kIOCTL2);
    // An empty pane is allowed here, as the system may refuse such an image; if there is text, it
    // must begin with the count.
    if (!reported.empty()) {
      EXPECT_EQ(reported[0].rfind("PartitionCount  = ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace bootlens
