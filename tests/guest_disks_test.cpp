// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "diskio/rescue_map.h"
#include "report_run.h"
#include "test_support.h"

namespace bootlens {
namespace {

// What one run of the QEMU guest printed: the --list lines and, per controller, the
// report of its disk.
struct GuestTranscript {
  std::string skip_reason;
  std::string failure;  // a run that went wrong on a machine that can run it
  std::vector<std::string> list;
  std::map<std::string, std::vector<std::string>> disks;  // by controller
  std::map<std::string, std::string> exits;               // by controller, or "list"
  std::string host_disks;                                 // UNCHANGED or CHANGED after the run
};

// The exit status by which scripts/run-guest says the guest cannot run on this machine.
constexpr int kCannotRunHere = 77;

std::string WithoutEscapes(std::string line) {
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  // The firmware clears the screen before the guest speaks.
  const auto marker = line.find("@@@");
  if (marker != std::string::npos)
    line.erase(0, marker);
  return line;
}

// One boot of the guest with the disks of `scenario` (scripts/run-guest), in a work folder of
// its own; the kernel is unpacked once for all scenarios.
GuestTranscript RunGuestOnce(const std::string& scenario = "controllers") {
  GuestTranscript t;
  if (!test::HaveTool("qemu-system-x86_64")) {
    t.skip_reason = "qemu-system-x86_64 is not installed";
    return t;
  }
  // The work folder keeps the unpacked guest kernel from one run to the next.
  const std::filesystem::path guest = BOOTLENS_GUEST_WORK_DIR;
  const std::filesystem::path work = guest / scenario;
  std::filesystem::create_directories(work);
  const auto transcript = work / "transcript.txt";
  std::string output;
  const int status = test::RunCommand(
      "BOOTLENS_GUEST_SCENARIO=" + scenario + " BOOTLENS_GUEST_KERNEL_DIR='" +
          (guest / "kernel").string() + "' " + BOOTLENS_RUN_GUEST_SCRIPT + " '" +
          BOOTLENS_REPORT_BINARY + "' '" + transcript.string() + "' '" + work.string() + "'",
      &output);
  // 77 is the script's word for "cannot run on this machine"; any other failure is a fault.
  if (status == kCannotRunHere) {
    t.skip_reason = "the guest cannot run here: " + output;
    return t;
  }
  if (status != 0) {
    t.failure = "run-guest failed with status " + std::to_string(status) + ": " + output;
    return t;
  }
  std::istringstream in(
      std::string(reinterpret_cast<const char*>(test::ReadFileBytes(transcript).data()),
                  test::ReadFileBytes(transcript).size()));
  std::string section;
  for (std::string raw; std::getline(in, raw);) {
    const std::string line = WithoutEscapes(raw);
    if (line.rfind("@@@ HOST DISKS ", 0) == 0) {
      t.host_disks = line.substr(15);
      section.clear();
    } else if (line == "@@@ LIST") {
      section = "list";
    } else if (line.rfind("@@@ DISK ", 0) == 0) {
      section = line.substr(9, line.find(' ', 9) - 9);
    } else if (line.rfind("@@@ EXIT ", 0) == 0) {
      t.exits[section] = line.substr(9);
      section.clear();
    } else if (section == "list") {
      t.list.push_back(line);
    } else if (!section.empty()) {
      t.disks[section].push_back(line);
    }
  }
  return t;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One boot of the guest (about half a minute under emulation) serves every check.
TEST(GuestDisks, EachControllerAnswersAsTheEmulatedHardwareIs) {
  const GuestTranscript guest = RunGuestOnce();
  if (!guest.skip_reason.empty())
    GTEST_SKIP() << guest.skip_reason;
  ASSERT_EQ(guest.failure, "");

  ASSERT_EQ(guest.list.size(), 5u);
  for (const auto& line : guest.list)
    EXPECT_NE(line.find("\t33554432 bytes"), std::string::npos) << line;
  EXPECT_EQ(guest.exits.at("list"), "0");

  struct Case {
    const char* controller;
    const char* signature_bytes;  // the label id at offset 440, little-endian
    const char* type_line;
    std::vector<std::string> smart_lines;   // of the S.M.A.R.T. report
    std::vector<std::string> health_lines;  // of the health report
  } cases[] = {
      // The AHCI disk takes the ATA way: S.M.A.R.T. enable and identify through SG_IO.
      {"ahci",
       "01 00 00 A0",
       "Partition Type  =   07h",
       {" 3 - ATA", " 9 - ", "10 - FW1.23", "16 - Bootlens Test Disk", "21 - 512", "22 - 4096",
        "24 - BLTEST0001", "25 - SmartEnabled: True", "26 - SmartSupport: True"},
       // QEMU's emulated drive: RETURN STATUS passes, its fixed table of seven attributes.
       {"Verdict                   : PASSED (S.M.A.R.T. RETURN STATUS: no threshold exceeded)",
        "S.M.A.R.T.                : supported, enabled",
        "Sector sizes              : 512 logical, 4096 physical",
        "Self-test log             : none logged", "Error log                 : 0 errors logged",
        "  1 Raw_Read_Error_Rate       0x0003   100   100      6 Pre-fail Always  -              "
        "    0",
        "  4 Start_Stop_Count          0x0002   100   100     20 Old_age  Always  -              "
        "    100",
        "  5 Reallocated_Sector_Ct     0x0003   100   100     36 Pre-fail Always  -              "
        "    0",
        "  9 Power_On_Hours            0x0003   100   100      0 Pre-fail Always  -              "
        "    1 h",
        "190 Airflow_Temperature_Cel   0x0003    69    69     50 Pre-fail Always  -              "
        "    31 \u00B0C (min 31, max 31)"}},
      // USB always asks INQUIRY; the emulated stick has no unit serial number page, so the
      // serial is the one its USB device carries.
      {"usb",
       "02 00 00 A0",
       "Partition Type  =   0Ch",
       {" 3 - USB", " 9 - ", "17 - QEMU HARDDISK   ", "24 - 1-0000:00:05.0-1", "27 - QEMU    "},
       // QEMU's USB storage rejects both ATA PASS-THROUGH commands as unknown opcodes.
       {"Transport                 : USB (the bridge passes no ATA command)",
        "The USB bridge passes no ATA command (it rejected ATA PASS-THROUGH (16) and (12)), so "
        "the drive behind it cannot be asked for its S.M.A.R.T. data."}},
      // NVMe has vendor and model texts from sysfs, so no SCSI command is needed.
      {"nvme",
       "03 00 00 A0",
       "Partition Type  =   06h",
       {" 3 - NVMe", " 9 - ", "17 - QEMU NVMe Ctrl                          ", "24 - NVME0001",
        "27 - NVMe"},
       // QEMU keeps its controller at 323 K, reports no spare and counts hours from its start.
       {"Verdict                   : PASSED (critical warning 00h: none)",
        "Model                     : QEMU NVMe Ctrl", "Serial number             : NVME0001",
        "IEEE OUI                  : 525400h", "Critical warning          : 00h",
        "Composite temperature     : 50 \u00B0C (323 K)",
        "Available spare           : 0 % (threshold 0 %)", "Power-on hours            : 0 h",
        "Media and integrity errors: 0"}},
      {"virtio-scsi",
       "04 00 00 A0",
       "Partition Type  =   0Bh",
       {" 3 - Virtual", " 9 - ", "24 - VIO0001", "27 - BLVENDOR"},
       {"Transport                 : SCSI",
        "Verdict                   : UNKNOWN (the device answered no health log page)"}},
      {"lsi",
       "05 00 00 A0",
       "Partition Type  =   0Eh",
       {" 3 - SCSI", " 9 - ", "24 - LSI0001", "27 - BLVENDOR"},
       {"Transport                 : SCSI",
        "Verdict                   : UNKNOWN (the device answered no health log page)"}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(guest.disks.count(c.controller)) << c.controller;
    const auto& lines = guest.disks.at(c.controller);
    EXPECT_EQ(guest.exits.at(c.controller), "0") << c.controller;
    EXPECT_TRUE(Has(lines, "Master Boot Record :")) << c.controller;
    bool signature_seen = false;
    for (const auto& line : lines) {
      signature_seen =
          signature_seen || (line.rfind("1B0 - ", 0) == 0 && line.find(c.signature_bytes) == 30);
    }
    EXPECT_TRUE(signature_seen) << c.controller;
    EXPECT_TRUE(Has(lines, c.type_line)) << c.controller;
    EXPECT_TRUE(Has(lines, "LBA-Start       = 00000800h")) << c.controller;
    EXPECT_TRUE(Has(lines, "LBA Num Sectors = 00005000h")) << c.controller;
    EXPECT_TRUE(Has(lines, " 4 - 33554432")) << c.controller;
    // Both views of the table: two primaries, the second starting at sector 22528.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PartitionCount  = 4"), 2) << c.controller;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "StartingOffsetSect  = 00005800h"), 2)
        << c.controller;
    for (const auto& line : c.smart_lines)
      EXPECT_TRUE(Has(lines, line)) << c.controller << ": " << line;
    for (const auto& line : c.health_lines)
      EXPECT_TRUE(Has(lines, line)) << c.controller << ": " << line;
  }
  // The boot analysis asks the AHCI disk for its native capacity (READ NATIVE MAX ADDRESS EXT
  // through SG_IO, which QEMU answers from the disk's size): no host protected area. The
  // others take no ATA command and say so.
  for (const std::string controller : {"ahci", "usb", "nvme", "virtio-scsi", "lsi"}) {
    const std::string boot = controller + "#2";
    ASSERT_TRUE(guest.disks.count(boot)) << boot;
    EXPECT_EQ(guest.exits.at(boot), "0") << boot;
    const auto& lines = guest.disks.at(boot);
    EXPECT_TRUE(Has(lines, "Drive capacity:")) << boot;
    if (controller == "ahci") {
      EXPECT_TRUE(Has(lines,
                      "  IDENTIFY DEVICE: 65536 sectors; READ NATIVE MAX ADDRESS EXT: 65536 "
                      "sectors: no host protected area"));
    } else {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("not checked: ") != std::string::npos;
      })) << boot;
    }
  }
  // Nothing inside the guest wrote to any of its disks.
  EXPECT_EQ(guest.host_disks, "UNCHANGED");
}

// The partition rows of a --map run, without the device name the guest gave the disk.
std::vector<std::string> PartitionRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const auto& line : lines) {
    if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0])) && line[1] == ' ' &&
        line.find("  sd") == 1)
      rows.push_back(line.substr(0, 1) + line.substr(line.find(' ', 4)));
  }
  return rows;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
}

bool HasText(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&text](const std::string& line) {
    return line.find(text) != std::string::npos;
  });
}

// Disks whose chosen sectors fail with EIO (QEMU's blkdebug), a throttled one and one pulled
// out while a report reads it: each failure is named with its sector, everything that needs
// no failing sector is as on the undamaged disk, and nothing hangs or writes.
TEST(GuestDisks, FailingDisksLoseOnlyWhatTheirBadSectorsHold) {
  const GuestTranscript guest = RunGuestOnce("failing");
  if (!guest.skip_reason.empty())
    GTEST_SKIP() << guest.skip_reason;
  ASSERT_EQ(guest.failure, "");
  EXPECT_EQ(guest.host_disks, "UNCHANGED");
  const std::string eio = "Input/output error";

  // Runs per disk: 1 --map, 2 --json, 3 --partition 1 --boot-record, 4 --layout, 5 --scan.
  auto section = [](const std::string& disk, int n) {
    return n == 1 ? disk : disk + "#" + std::to_string(n);
  };
  auto run = [&](const std::string& disk, int n) -> const std::vector<std::string>& {
    static const std::vector<std::string> none;
    const auto it = guest.disks.find(section(disk, n));
    return it == guest.disks.end() ? none : it->second;
  };
  auto exit_of = [&](const std::string& disk, int n) {
    return guest.exits.count(section(disk, n)) ? guest.exits.at(section(disk, n))
                                               : std::string("none");
  };

  // The throttled disk has no bad sector: slow, but whole. Its rows are the truth.
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(exit_of("slow", n), "0") << n;
  const std::vector<std::string> truth = PartitionRows(run("slow", 1));
  ASSERT_EQ(truth.size(), 2u);

  struct Case {
    const char* disk;
    std::string line;     // names the failed sector on the map
    const char* finding;  // the finding's code
  };
  const Case cases[] = {
      {"sector0", "Table       : sector 0 unreadable (" + eio + "), GPT with protective MBR",
       "sector-zero-unreadable"},
      {"lba1", "GPT primary : unreadable at sector 1: " + eio, "gpt-header-unreadable"},
      {"array", "              entries at 2: 128 x 128 bytes, unreadable: " + eio,
       "gpt-array-unreadable"},
      {"backupgpt", "GPT backup  : unreadable at sector 32767: " + eio, "gpt-header-unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    const auto& map = run(c.disk, 1);
    EXPECT_TRUE(HasText(map, c.line)) << c.line;
    EXPECT_TRUE(HasText(map, c.finding));
    EXPECT_EQ(PartitionRows(map), truth);
    EXPECT_EQ(exit_of(c.disk, 1), "1");
    EXPECT_TRUE(HasLineStarting(map, "bootlens-report: drive 0 (/dev/sd"));
    // The JSON report says the same and exits the same.
    EXPECT_TRUE(HasText(run(c.disk, 2), "\"code\": \"" + std::string(c.finding) + "\""));
    EXPECT_EQ(exit_of(c.disk, 2), "1");
  }

  // A partition's boot record: named on the map, never decoded.
  const auto& boot = run("bootsector", 1);
  EXPECT_TRUE(HasText(boot, "unreadable (" + eio + ")"));
  EXPECT_TRUE(HasText(boot,
                      "boot-record-unreadable: The boot record of partition 1 at sector "
                      "2048 could not be read: " +
                          eio));
  EXPECT_FALSE(HasText(boot, "OEMName"));

  // The MBR disk: partition 1's boot record and the second extended boot record are bad.
  const auto& chain = run("ebr2", 1);
  EXPECT_TRUE(Has(chain,
                  "Chain       : extended partition 2, 1 records, stopped: the record at "
                  "sector 28672 could not be read: " +
                      eio));
  EXPECT_TRUE(HasLineStarting(chain, "5  sd"));
  const auto& record = run("ebr2", 3);
  EXPECT_TRUE(Has(record,
                  "No dump: the boot record of partition 1 at sector 2048 could not be "
                  "read: " +
                      eio + "."));
  EXPECT_TRUE(HasText(record, "the boot record of partition 1 at sector 2048 could not be read"));
  EXPECT_TRUE(HasText(run("ebr2", 4),
                      "its chain stops at the extended boot record at sector "
                      "28672, which could not be read:"));

  // The search for lost partitions reads past a bad sector: it is listed and skipped, and
  // the volumes around it are found (run 5, --scan).
  for (const char* disk : {"lba1", "array", "bootsector"}) {
    SCOPED_TRACE(disk);
    const auto& search = run(disk, 5);
    EXPECT_EQ(exit_of(disk, 5), "0");
    EXPECT_TRUE(HasText(search, "Unreadable: 1 sectors, skipped:"));
    EXPECT_TRUE(HasLineStarting(search, "  10240       18431       8192"));
  }
  EXPECT_TRUE(Has(run("lba1", 5), "  1-1: " + eio));
  EXPECT_TRUE(HasLineStarting(run("lba1", 5), "  2048        10239       8192"));

  // Pulled out while --map read it: what was read is kept and the disk is said to be gone; the
  // next run cannot open it.
  const auto& pulled = run("unplug", 1);
  EXPECT_EQ(exit_of("unplug", 1), "1");
  EXPECT_TRUE(HasText(pulled, "went away") || HasText(pulled, "could not be opened"));
  EXPECT_TRUE(HasText(run("unplug", 2), "could not be opened: "));
  EXPECT_EQ(exit_of("unplug", 2), "1");
}

// The machine boots through OVMF, and efibootmgr inside adds two boot entries for the EFI
// system partition: one whose loader is there and one whose file is not. --boot reads them
// from efivarfs and finds each partition and file on the disk.
TEST(GuestDisks, FirmwareEntriesMadeByEfibootmgrUnderOvmf) {
  const GuestTranscript guest = RunGuestOnce("uefi");
  if (!guest.skip_reason.empty())
    GTEST_SKIP() << guest.skip_reason;
  ASSERT_EQ(guest.failure, "");
  EXPECT_EQ(guest.host_disks, "UNCHANGED");
  ASSERT_TRUE(guest.disks.count("ahci"));
  EXPECT_EQ(guest.exits.at("ahci"), "0");
  const auto& text = guest.disks.at("ahci");
  const std::string esp = "partition 0b0071e5-0000-4000-8000-000000000001 ";
  EXPECT_TRUE(Has(text, "  Boot0002 [1. in BootOrder] \"Gone Loader\": " + esp +
                            "\\EFI\\gone\\missing.efi, /dev/sda partition 1, file missing"));
  EXPECT_TRUE(Has(text, "  Boot0001 [2. in BootOrder] \"Bootlens Test\": " + esp +
                            "\\EFI\\debian\\grubx64.efi, /dev/sda partition 1, file present"));
  EXPECT_TRUE(HasLineStarting(text,
                              "  error   firmware-entry-file-missing: the firmware's entry "
                              "Boot0002 (Gone Loader)"));
  EXPECT_TRUE(Has(text, "Verdict: boots"));
  // OVMF's own entry for its setup screen is a file in a firmware volume, named as efibootmgr
  // names it.
  EXPECT_TRUE(HasLineStarting(text, "  Boot0000 [3. in BootOrder] \"UiApp\": device path FvVol("));

  ASSERT_TRUE(guest.disks.count("ahci#2"));
  std::string document;
  for (const std::string& line : guest.disks.at("ahci#2"))
    document += line + "\n";
  const auto json = nlohmann::json::parse(document, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << document;
  std::map<std::string, bool> present;
  for (const auto& entry : json["boot"]["firmware_entries"]["entries"]) {
    if (entry.contains("file_present") && entry["file_present"].is_boolean())
      present[entry["name"].get<std::string>()] = entry["file_present"].get<bool>();
  }
  EXPECT_EQ(present, (std::map<std::string, bool>{{"Boot0001", true}, {"Boot0002", false}}));
}

// The lines of `lines` that start with `start`.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                       const std::string& start) {
  std::vector<std::string> found;
  for (const auto& line : lines) {
    if (line.rfind(start, 0) == 0)
      found.push_back(line);
  }
  return found;
}

// GNU ddrescue inside the guest images a disk whose partition 1 boot record (sector 2048) and
// a sector of partition 2's data (30000) fail with EIO, onto a scratch disk that held an older
// copy's bytes. Its mapfile names those two sectors and nothing else; the report over the image
// with the map reads them as unreadable wherever they are needed, and everything else as the
// report over the source disk does.
TEST(GuestDisks, ImageAndMapfileMadeByDdrescueFromAFailingDisk) {
  const GuestTranscript guest = RunGuestOnce("rescue");
  if (!guest.skip_reason.empty())
    GTEST_SKIP() << guest.skip_reason;
  ASSERT_EQ(guest.failure, "");
  EXPECT_EQ(guest.host_disks, "UNCHANGED");
  ASSERT_TRUE(guest.exits.count("ddrescue"));
  EXPECT_EQ(guest.exits.at("ddrescue"), "0");
  ASSERT_TRUE(guest.disks.count("mapfile"));

  // The source and the image, each with the same name in a folder of its own, so that the
  // reports' lines that name the file are alike.
  const std::filesystem::path work = std::filesystem::path(BOOTLENS_GUEST_WORK_DIR) / "rescue";
  const test::ReportShell source{work / "source"};
  const test::ReportShell rescued{work / "rescued"};
  for (const auto& shell : {source, rescued})
    std::filesystem::create_directories(shell.folder);
  test::CopySparse(work / "rescue-source.img", source.folder / "disk.img");
  test::CopySparse(work / "rescue-scratch.img", rescued.folder / "disk.img");
  {
    std::ofstream map(rescued.folder / "disk.map");
    for (const auto& line : guest.disks.at("mapfile"))
      map << line << "\n";
  }

  // The map calls the two failing sectors bad and all the rest finished.
  std::ifstream map_in(rescued.folder / "disk.map");
  const RescueMapParse parsed = ParseRescueMap(map_in);
  ASSERT_TRUE(parsed.map) << parsed.line << ": " << parsed.error;
  EXPECT_EQ(parsed.map->End(), 32u << 20);
  std::vector<std::string> unrescued;
  for (const UnrescuedRun& run : UnrescuedSectors(*parsed.map, 512))
    unrescued.push_back(std::to_string(run.first) + "-" + std::to_string(run.last) + run.status);
  EXPECT_EQ(unrescued, (std::vector<std::string>{"2048-2048-", "30000-30000-"}));

  // ddrescue wrote every other sector as the source has it; those two keep the older bytes.
  const auto source_bytes = test::ReadFileBytes(source.folder / "disk.img");
  const auto image_bytes = test::ReadFileBytes(rescued.folder / "disk.img");
  ASSERT_EQ(source_bytes.size(), image_bytes.size());
  std::vector<size_t> differing;
  for (size_t sector = 0; sector < source_bytes.size() / 512; ++sector) {
    if (!std::equal(source_bytes.begin() + sector * 512, source_bytes.begin() + sector * 512 + 512,
                    image_bytes.begin() + sector * 512))
      differing.push_back(sector);
  }
  EXPECT_EQ(differing, (std::vector<size_t>{2048, 30000}));
  const std::string older = "OLDCOPY\n";
  EXPECT_TRUE(std::equal(older.begin(), older.end(), image_bytes.begin() + 2048 * 512));

  const std::string bad = "not rescued (ddrescue: bad sector)";
  auto on_image = [&](const std::string& args) {
    return test::Report("--mapfile disk.map " + args + " disk.img", rescued);
  };
  auto on_source = [&](const std::string& args) {
    return test::Report(args + " disk.img", source);
  };
  struct Case {
    std::string args;
    int status;                       // on the image; every command exits 0 on the source
    std::vector<std::string> lines;   // the image's report holds these
    std::vector<std::string> shared;  // starts of lines both reports hold alike
  } cases[] = {
      {"--map",
       1,
       {"Rescue map  : disk.map (GNU ddrescue), 2 sectors not rescued, read as unreadable",
        "1  -       2048   10239  8192     4.0 MiB   06h   FAT16      active  -     unreadable "
        "(" +
            bad + ")",
        "  (boot record unreadable at sector 2048: " + bad + ")",
        "error   sectors-unreadable: Sector 30000 could not be read: " + bad + ". (sector 30000)"},
       {"Table       :", "MBR         :", "2  -       10240",
        "Partition 2 :", "    TotalSectors16     : 55296"}},
      {"--sector 2048",
       1,
       {"Sector 2048 at byte 100000h: not read", "disk.img: sector 2048 could not be read: " + bad},
       {}},
      {"--sector 29999 --count 3",
       1,
       {"Sector 30000 at byte EA6000h: not read",
        "disk.img: sector 30000 could not be read: " + bad},
       {"Sector 29999 at byte", "Sector 30001 at byte", "00ea5e00  ", "00ea6200  "}},
      {"--sector 10240", 0, {}, {"Sector 10240 at byte", "00500000  ", "VolumeLabel  "}},
      {"--boot",
       1,
       {"  partition 1 (sector 2048): disk.img: sector 2048 could not be read: " + bad},
       {"Verdict:", "  sector 0:", "  partition 2 (sector 10240):"}},
      {"--scan",
       0,
       {"Unreadable: 2 sectors, skipped:", "  2048-2048: " + bad, "  30000-30000: " + bad},
       {"  10240       65535", "  0           MBR:", "  start=2048, size=8192",
        "  start=10240, size=55296"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::ReportRun image_run = on_image(c.args);
    const test::ReportRun source_run = on_source(c.args);
    EXPECT_EQ(source_run.status, 0) << source_run.err;
    EXPECT_EQ(image_run.status, c.status) << image_run.err;
    for (const auto& line : c.lines)
      EXPECT_TRUE(Has(image_run.out, line)) << line << "\n" << image_run.text;
    for (const auto& start : c.shared) {
      const auto lines = LinesStarting(source_run.out, start);
      EXPECT_FALSE(lines.empty()) << start << "\n" << source_run.text;
      EXPECT_EQ(LinesStarting(image_run.out, start), lines) << start;
    }
    // Neither the older copy's bytes nor what ddrescue could not read show as data.
    EXPECT_EQ(image_run.text.find("OLDCOPY"), std::string::npos);
    EXPECT_EQ(image_run.text.find("RESCUEONE"), std::string::npos);
    if (c.status != 0) {
      EXPECT_NE(image_run.err.find(bad), std::string::npos) << image_run.err;
    }
  }

  // The JSON documents differ only where the two sectors are needed.
  const auto image_json = nlohmann::json::parse(on_image("--json").text, nullptr, false);
  const auto source_json = nlohmann::json::parse(on_source("--json").text, nullptr, false);
  ASSERT_FALSE(image_json.is_discarded());
  ASSERT_FALSE(source_json.is_discarded());
  EXPECT_EQ(image_json["source"]["mapfile"], "disk.map");
  EXPECT_EQ(image_json["source"]["not_rescued_sectors"], 2);
  EXPECT_EQ(image_json["unreadable_sectors"], 2);
  ASSERT_EQ(image_json["unreadable"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const uint64_t sector = i == 0 ? 2048 : 30000;
    EXPECT_EQ(image_json["unreadable"][i]["first"], sector);
    EXPECT_EQ(image_json["unreadable"][i]["last"], sector);
    EXPECT_EQ(image_json["unreadable"][i]["error"]["text"], bad);
  }
  EXPECT_EQ(image_json["partitions"][0]["filesystem"]["read_error"]["sector"], 2048);
  for (const auto& [key, value] : source_json.items()) {
    if (key == "source" || key == "unreadable" || key == "unreadable_sectors" ||
        key == "findings" || key == "partitions")
      continue;
    EXPECT_EQ(image_json[key], value) << key;
  }
  ASSERT_EQ(image_json["partitions"].size(), 2u);
  EXPECT_EQ(image_json["partitions"][1], source_json["partitions"][1]);
  auto without_filesystem = [](nlohmann::json partition) {
    partition.erase("filesystem");
    return partition;
  };
  EXPECT_EQ(without_filesystem(image_json["partitions"][0]),
            without_filesystem(source_json["partitions"][0]));
}

// Only "cannot run here" may skip: a run that breaks for any other reason fails the suite.
TEST(GuestDisks, ABrokenRunIsAFailureNotASkip) {
  // A folder of its own: the real run may be using the shared one at the same time.
  test::TempDir work;
  std::string output;
  const int status = test::RunCommand(
      std::string(BOOTLENS_RUN_GUEST_SCRIPT) + " /nonexistent/bootlens-report '" +
          (work.path() / "transcript.txt").string() + "' '" + work.path().string() + "'",
      &output);
  if (status == kCannotRunHere)
    GTEST_SKIP() << "the guest cannot run here: " << output;
  EXPECT_EQ(status, 1) << output;
}

}  // namespace
}  // namespace bootlens
