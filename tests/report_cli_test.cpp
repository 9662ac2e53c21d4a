// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "report_run.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "tool_made_disks.h"

namespace bootlens {
namespace {

using test::Report;
using test::ReportRun;

// Runs the report program with a string of arguments and checks what comes back: exit status,
// output lines and standard error. Most expectations rest on the sample image, whose quoted path
// is put into the argument string here; the failure cases make their own files in a temporary
// directory. The statuses tell failures apart: 1 for a drive or path that cannot be used, 2 for a
// command line that is wrong in itself. The tests share no state beyond the sample image, which
// must stay unchanged.
std::string Sample() {
  return "'" + test::SampleImagePath() + "'";
}

TEST(ReportCli, PrintsTheLogLinesOfTheStartUpAnalysis) {
  const ReportRun run = Report("--comment 'sample disk' " + Sample());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GT(run.out.size(), 40u);
  EXPECT_EQ(run.out[0], "sample disk");
  EXPECT_EQ(run.out[1], "");
  EXPECT_EQ(run.out[2], "Master Boot Record :");
  EXPECT_EQ(run.out[3], "");
  EXPECT_EQ(run.out[4].substr(0, 6), "000 - ");
  EXPECT_EQ(run.out[35], "1F0 - 32 07 0F 28 20 08 70 B9 01 00 90 46 00 00 55 AA ");
  const std::vector<std::string> partition1 = {
      "", "", "Partition 1 :", "", "Partition Type  =   06h", "Bootflag        =   80h"};
  EXPECT_EQ(std::vector<std::string>(run.out.begin() + 36, run.out.begin() + 42), partition1);
  EXPECT_TRUE(test::HasLine(run.out, "LBA-Start       = 00000800h"));
  // Start 800h plus 5000h sectors is 5800h, or 22528, the hidden sector count that the next test
  // expects of partition 2.
  EXPECT_TRUE(test::HasLine(run.out, "LBA Num Sectors = 00005000h"));
  EXPECT_TRUE(test::HasLine(run.out, "-- PartitionNr 1: FAT16 --"));
  EXPECT_TRUE(test::HasLine(run.out, "SerialNumberID       = 305441741\t( 1234ABCDh )"));
  EXPECT_TRUE(test::HasLine(run.out, "VolumeName           = SAMPLEFAT16"));
  EXPECT_TRUE(test::HasLine(run.out, "HiddenSectors        = 2048   ( 0800h )"));
  EXPECT_TRUE(test::HasLine(run.out, "Partition 4 Start = 113008"));
  // Four partitions listed by the checks: no all-clear sentence.
  EXPECT_EQ(run.out.back(), "            End   = 131071");
  EXPECT_FALSE(test::HasLine(run.out, "No invalid dependencies detected."));
  EXPECT_EQ(run.err, "");
}

TEST(ReportCli, EachPartitionShowsWhatTheFormattingToolWrote) {
  struct Case {
    int partition;
    // The tabs and the padding inside quoted names, such as "NTFS" filled up to eight characters,
    // are part of the expected lines.
    std::vector<std::string> lines;
  } cases[] = {
      {2,
       {"-- PartitionNr 2: NTFS or HPFS --", "OEMname              = NTFS    ",
        "HiddenSectors        = 22528\t( 5800h )", "SectorSize   (Int64) = 20479\t( 4FFFh )",
        "SectorsPerTrack      = 63\t( 3Fh )", "NumOfHeads           = 255\t( FFh )",
        "BootSignature        = AA55"}},
      {3,
       {"-- PartitionNr 3: FAT32 (LBA) --", "-- FAT Partition --- - FAT32 (LBA)",
        "SerialNumber         = 195948557\t( BADF00Dh )", "VolumeName           = SAMPLEFAT32",
        "FATName              = FAT32   ", "HiddenSectors        = 43008\t( A800h )",
        "RootDirStartCluster  = 2\t( 0002h )", "BackupSec            = 6\t( 0006h )"}},
      {4,
       {"-- PartitionNr 4: Extended (LBA) --", "dLbaStart MBR (abs.) = 113008\t( 1B970h )",
        "-- PartitionTable 2 = current partition --", "PartitionType        = Linux ( 131=83h )",
        "PartitionType        = FAT16 ( 6=06h )",
        "PartitionType        = Linux swap or Solaris ( 130=82h )", "-- PartitionTable  END --"}},
  };
  for (const auto& c : cases) {
    const ReportRun run = Report("--partition " + std::to_string(c.partition) + " " + Sample());
    // Stops at the first failed run, since searching its output would only add a failure for every
    // line.
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& line : c.lines)
      EXPECT_TRUE(test::HasLine(run.out, line)) << c.partition << ": " << line;
  }
}

TEST(ReportCli, BootRecordOptionAddsCaptionAndDumps) {
  const ReportRun run = Report("--partition 3 --boot-record " + Sample());
  ASSERT_EQ(run.status, 0);
  const auto caption = std::find(run.out.begin(), run.out.end(), "Boot Record of Partition 3");
  ASSERT_NE(caption, run.out.end());
  // The caption, 32 lines of hex and 32 lines of text make 65, so the dump must also be the last
  // thing printed.
  EXPECT_EQ(run.out.end() - caption, 65);
  EXPECT_EQ(*(caption + 1), "000 - EB 58 90 6D 6B 66 73 2E 66 61 74 00 02 01 20 00 ");
  // EBh is a letter of Windows-1252.
  EXPECT_EQ(*(caption + 33), "\u00EBX.mkfs. fat..... ");
}

// An entry without a boot record still gets its own caption, and the reason for no dump.
TEST(ReportCli, BootRecordOptionSaysWhyThereIsNoDump) {
  // The image is made by an outside tool, so a machine without it skips the test and does not fail
  // it.
  if (!test::HaveTool("sfdisk"))
    GTEST_SKIP() << "sfdisk is not installed";
  test::TempDir dir;
  // The GPT has two partitions, but --partition counts entries of the MBR, where the protective
  // entry is the only one.
  const auto gpt = test::SfdiskImage(dir.path() / "gpt.img", 8, "label: gpt\n,2M\n,2M\n");
  const ReportRun run = Report("--partition 3 --boot-record '" + gpt.string() + "'");
  ASSERT_EQ(run.status, 0);
  const auto caption = std::find(run.out.begin(), run.out.end(), "Boot Record of Partition 3");
  ASSERT_NE(caption, run.out.end());
  // Caption and reason must be the last two lines; the check also makes it certain that there is a
  // line after the caption to read.
  ASSERT_EQ(run.out.end() - caption, 2);
  EXPECT_EQ(*(caption + 1),
            "No dump: entry 3 of the MBR is empty. The disk has a GPT; its protective MBR holds "
            "one entry (see --map).");
}

TEST(ReportCli, UnreadableSourcesPrintTheErrorLinesAndExitOne) {
  test::TempDir dir;
  test::WriteImage(dir.path() / "empty.img", {});
  // 100 bytes do not fill a sector. The read ends early with the same error code as for the empty
  // file, but with a byte count to report, checked at the end of the test.
  test::WriteImage(dir.path() / "short.img", std::vector<uint8_t>(100, 'x'));
  struct Case {
    std::string path;
    std::string first_error_line;
  } cases[] = {{(dir.path() / "missing.img").string(), "Errorcode: 2 - "},
               {(dir.path() / "empty.img").string(), "Errorcode: 38 - "},
               {(dir.path() / "short.img").string(), "Errorcode: 38 - "}};
  for (const auto& c : cases) {
    const ReportRun run = Report("'" + c.path + "'");
    EXPECT_EQ(run.status, 1) << c.path;
    bool found = false;
    // rfind with position 0 matches only at the start of a line. The message after the code is
    // left out of the comparison.
    for (const auto& line : run.out)
      found = found || line.rfind(c.first_error_line, 0) == 0;
    EXPECT_TRUE(found) << c.path;
    // The report runs on to its closing line even when the first sector could not be read.
    EXPECT_EQ(run.out.back(), "No invalid dependencies detected.");
  }
  const ReportRun short_run = Report("'" + (dir.path() / "short.img").string() + "'");
  EXPECT_TRUE(test::HasLine(short_run.out, "NumberOfBytesRead : 100"));
}

// The report's lines stay as they are; standard error names the drive, the path and why.
TEST(ReportCli, FailuresNameTheDriveAndThePath) {
  test::TempDir dir;
  const std::string missing = (dir.path() / "missing.img").string();
  // Drive -1 passes as a number and fails with status 1 because no such drive exists, while -2 in
  // BadUsageExitsTwoWithOneLine is a usage error. Giving the sample twice makes two drives, hence
  // "0 to 1".
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {"--drive 5 " + Sample(),
       "bootlens-report: drive 5 names no drive: the only drive is 0 (see --list)\n"},
      {"--drive -1 " + Sample() + " " + Sample(),
       "bootlens-report: drive -1 names no drive: the drives are 0 to 1 (see --list)\n"},
      {"'" + missing + "'", "bootlens-report: drive 0 (" + missing +
                                "): could not be opened: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    // The comment is given in each case to show that it is still printed first when the drive then
    // fails.
    const ReportRun run = Report("--comment x " + c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
    ASSERT_FALSE(run.out.empty()) << c.args;
    EXPECT_EQ(run.out.front(), "x") << c.args;
  }
}

// A FIFO would block an open until a writer came; none of these is a disk.
TEST(ReportCli, PathsThatAreNoDiskAreRefusedAtOnce) {
  test::TempDir dir;
  const auto fifo = dir.path() / "fifo";
  // Nothing ever opens the other end, so a program that opened this path in blocking mode would
  // hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string kind;
  } cases[] = {{fifo.string(), "a FIFO"},
               {dir.path().string(), "a directory"},
               {"/dev/null", "a character device"}};
  for (const auto& c : cases) {
    for (const std::string option : {"", "--list "}) {
      SCOPED_TRACE(option + c.path);
      // The sample after the bad path is a good disk, yet nothing is printed: one path of the
      // wrong kind refuses the whole run, with --list as well.
      const ReportRun run = Report("--drive 0 " + option + "'" + c.path + "' " + Sample());
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(run.out.empty());
      EXPECT_EQ(run.err, "bootlens-report: " + c.path + ": " + c.kind +
                             ", not a disk image or block device\n");
    }
  }
}

TEST(ReportCli, BadUsageExitsTwoWithOneLine) {
  // In order: a partition above 4, one that is no number, a missing value, a drive number below -1
  // and an unknown option.
  for (const char* args : {"--partition 5", "--partition x", "--drive", "--drive -2", "--bogus"}) {
    const ReportRun run = Report(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    // One newline means one line of error text, with no usage text after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args;
  }
  EXPECT_EQ(Report("--help").status, 0);
  EXPECT_EQ(Report("--version").status, 0);
}

TEST(ReportCli, ListNamesEachDriveWithItsSize) {
  const ReportRun run = Report("--list " + Sample() + " /nonexistent.img");
  // A missing image does not fail the list. It keeps its number and path, with a message in place
  // of the size.
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.out.size(), 2u);
  // 67108864 bytes are 131072 sectors of 512, so partition 4, which ends at 131071 in the first
  // test, reaches the last sector.
  EXPECT_EQ(run.out[0], "0\t" + test::SampleImagePath() + "\t67108864 bytes");
  // The 20 characters end with the first letter of the message, so its wording may change without
  // breaking the test.
  EXPECT_EQ(run.out[1].substr(0, 20), "1\t/nonexistent.img\ts");
}

TEST(ReportCli, NeverChangesTheSource) {
  const std::string image = test::SampleImagePath();
  test::TempDir dir;
  const auto copy_before = dir.path() / "before.img";
  // This test runs on the sample itself, so the copy has to be made before the first run to have
  // something to compare with.
  test::CopySparse(image, copy_before);
  struct stat before {};
  ASSERT_EQ(stat(image.c_str(), &before), 0);
  // The exit status is not looked at; only the state of the image counts here.
  for (int n = 1; n <= 4; ++n)
    Report("--boot-record --partition " + std::to_string(n) + " " + Sample());
  struct stat after {};
  ASSERT_EQ(stat(image.c_str(), &after), 0);
  // Seconds and nanoseconds are both compared, since a quick rewrite could fall within the same
  // second.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_TRUE(test::SameFileBytes(image, copy_before));
}

}  // namespace
}  // namespace bootlens
