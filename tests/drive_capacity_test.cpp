// SPDX-License-Identifier: Apache-2.0
// A drive's capacity as the drive tells it: IDENTIFY DEVICE against READ NATIVE MAX ADDRESS,
// and the host protected area between them as the boot analysis reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "boot/analyse_boot.h"
#include "boot/boot_json.h"
#include "boot/boot_lines.h"
#include "boot/drive_capacity.h"
#include "diskio/image_file_source.h"
#include "diskio/system_error.h"
#include "diskmap/build_disk_map.h"
#include "scripted_devices.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Feeds scripted ATA replies to the capacity check and pins what comes out. AskDriveCapacity is
// driven first with register sets built by the two helpers, covering 48-bit, 28-bit, refused and
// failed commands. The later tests go through AnalyseBoot, where the same numbers must reach the
// findings, the verdict, the text lines and the JSON. The drive answers with its last address, so
// a native sector count is that address plus one, and the hidden sectors are the native count less
// the one IDENTIFY gives.
constexpr uint64_t kSataSectors = 1953525168;  // words 100..103 of SataDisk512e

// Registers as libata returns them in descriptor sense after a 48-bit command.
AtaRegisters Registers48(uint64_t lba) {
  // The address is split into six bytes, the upper three going to the "previous" registers. For
  // the last sector of SataDisk512e, 1953525167 or 0x74706DAF, low, mid and high are AF, 6D and
  // 70, low_previous is 74 and the other two are 0. Losing the previous bytes would leave
  // 0x706DAF, a plausible but far too small address.
  AtaRegisters r;
  r.status = 0x50;
  r.device = 0x40;
  r.extended = true;
  r.lba_low = static_cast<uint8_t>(lba);
  r.lba_mid = static_cast<uint8_t>(lba >> 8);
  r.lba_high = static_cast<uint8_t>(lba >> 16);
  r.lba_low_previous = static_cast<uint8_t>(lba >> 24);
  r.lba_mid_previous = static_cast<uint8_t>(lba >> 32);
  r.lba_high_previous = static_cast<uint8_t>(lba >> 40);
  return r;
}

// The address must be below 2^28, because its top four bits share the device register with the
// fixed bits 0xE0. For 156301487, or 0x950F8AF, the device register becomes 0xE9 and low, mid and
// high are AF, F8 and 50.
AtaRegisters Registers28(uint32_t lba) {
  AtaRegisters r;
  r.status = 0x50;
  r.device = static_cast<uint8_t>(0xE0 | (lba >> 24));
  r.lba_low = static_cast<uint8_t>(lba);
  r.lba_mid = static_cast<uint8_t>(lba >> 8);
  r.lba_high = static_cast<uint8_t>(lba >> 16);
  return r;
}

TEST(DriveCapacity, IdentifyAgainstNativeMaxAddress) {
  ScriptedDevice aborted = test::AtaDevice(test::SataDisk512e().Word(82, 0x706B));
  // The errno is EIO here and in the transport case below. What tells a refusal from a broken
  // transport is the registers: status 0x51 has the error bit set and error 0x04 is the abort bit.
  aborted.read_native_max_ext = {EIO, {.status = 0x51, .error = 0x04}, {}};
  ScriptedDevice cut = test::AtaDevice(test::SataDisk512e());
  AtaRegisters fixed_sense = Registers48(kSataSectors - 1);
  // The upper bytes are filled in correctly, yet the flag alone must keep the address from being
  // used, since a cut address could pass for a smaller drive.
  fixed_sense.upper_lba_unknown = true;
  cut.read_native_max_ext = {0, fixed_sense, {}};
  ScriptedDevice no_ata = test::AtaDevice(test::SataDisk512e());
  no_ata.identify = {ENOTTY, {}, {}};
  ScriptedDevice transport = test::AtaDevice(test::SataDisk512e());
  transport.read_native_max_ext = {EIO, {}, {}};
  ScriptedDevice whole = test::AtaDevice(test::SataDisk512e());
  whole.read_native_max_ext = {0, Registers48(kSataSectors - 1), {}};
  ScriptedDevice protected_area = test::AtaDevice(test::SataDisk512e());
  // Last address kSataSectors + 2047 means kSataSectors + 2048 native sectors, so 2048 are hidden.
  protected_area.read_native_max_ext = {0, Registers48(kSataSectors + 2047), {}};
  ScriptedDevice parallel = test::AtaDevice(test::ParallelAtaDisk().Dword(60, 156301488));
  parallel.read_native_max = {0, Registers28(156301487), {}};

  struct Case {
    const char* what;
    ScriptedDevice device;
    std::vector<DeviceRequest> requests;
    // Empty when the native size could not be learned. The hidden count is then 0 as well, so
    // not_checked is what separates "nothing hidden" from "not known".
    std::optional<uint64_t> native;
    uint64_t hidden;
    std::string not_checked;
  } cases[] = {
      {"48-bit drive without a host protected area",
       whole,
       {DeviceRequest::kIdentify, DeviceRequest::kReadNativeMaxExt},
       kSataSectors,
       0,
       ""},
      {"48-bit drive with one",
       protected_area,
       {DeviceRequest::kIdentify, DeviceRequest::kReadNativeMaxExt},
       kSataSectors + 2048,
       2048,
       ""},
      {"28-bit drive: F8h, bits 27..24 in the device register",
       parallel,
       {DeviceRequest::kIdentify, DeviceRequest::kReadNativeMax},
       156301488,
       0,
       ""},
      {"drive without the feature set refuses the command",
       aborted,
       {DeviceRequest::kIdentify, DeviceRequest::kReadNativeMaxExt},
       std::nullopt,
       0,
       "the drive refused READ NATIVE MAX ADDRESS EXT (it has no host protected area feature "
       "set)"},
      {"the transport fails",
       transport,
       {DeviceRequest::kIdentify, DeviceRequest::kReadNativeMaxExt},
       std::nullopt,
       0,
       "READ NATIVE MAX ADDRESS EXT failed: Input/output error"},
      {"fixed-format sense without the upper bytes",
       cut,
       {DeviceRequest::kIdentify, DeviceRequest::kReadNativeMaxExt},
       std::nullopt,
       0,
       "the transport did not return the upper bytes of the address READ NATIVE MAX ADDRESS EXT "
       "answered"},
      {"not an ATA drive: nothing more is sent",
       no_ata,
       {DeviceRequest::kIdentify},
       std::nullopt,
       0,
       "the drive does not answer ATA IDENTIFY DEVICE (" + ErrnoText(ENOTTY) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DeviceRequest> requests;
    // The callback records the requests in the order they are sent. Comparing the whole list also
    // catches an extra command, such as one sent after IDENTIFY has failed.
    ScriptedDeviceChannel channel(c.device, [&](DeviceRequest r) { requests.push_back(r); });
    const DriveCapacity capacity = AskDriveCapacity(channel);
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(capacity.native_sectors, c.native);
    EXPECT_EQ(capacity.HiddenSectors(), c.hidden);
    EXPECT_EQ(capacity.not_checked, c.not_checked);
  }
}

// A drive whose host protected area holds the end of its last partition: the analysis names
// the hidden sectors, says the partition reaches into them, and the report shows the check.
TEST(DriveCapacity, HostProtectedAreaUnderAPartitionIsAnError) {
  constexpr uint64_t kVisible = 32768;  // what IDENTIFY and the system report
  test::DiskBytes bytes(kVisible);
  // The partition covers sectors 2048 to 34815, so its last 2048 sectors lie past the reported end
  // at 32768 but still inside the native 36864.
  bytes.PutMbr({{0x80, 0x83, 2048, 32768}});
  auto drive = test::ScriptedDrive(bytes);
  ScriptedDevice device = test::AtaDevice(test::SataDisk512e().Qword(100, kVisible));
  // The last native address is 36863, which makes 36864 sectors and hides 32768 to 36863: 4096
  // sectors, or 2 MiB.
  device.read_native_max_ext = {0, Registers48(kVisible + 4095), {}};
  drive->SetDevice(device);
  const DiskContext disk = test::ContextOf(drive);
  const BootAnalysis analysis = AnalyseBoot(disk, BuildDiskMap(disk));

  ASSERT_TRUE(analysis.capacity);
  EXPECT_EQ(analysis.capacity->HiddenSectors(), 4096u);
  const auto hpa = std::find_if(analysis.findings.begin(), analysis.findings.end(),
                                [](const Finding& f) { return f.code == "host-protected-area"; });
  // Fatal on purpose: the checks below dereference the iterator, which must not be end().
  ASSERT_NE(hpa, analysis.findings.end());
  EXPECT_EQ(hpa->severity, Severity::kError);
  // The finding points at one sector, the first hidden one, whose number equals the reported
  // capacity.
  EXPECT_EQ(hpa->sectors, std::vector<uint64_t>{kVisible});
  EXPECT_NE(hpa->text.find("hides the last 4096 sectors of the drive (32768 to 36863)"),
            std::string::npos)
      << hpa->text;
  EXPECT_NE(hpa->text.find("the partitions that reach past the reported capacity lie in them"),
            std::string::npos)
      << hpa->text;
  EXPECT_TRUE(test::HasLine(analysis.verdict,
                            "partitions reach into a host protected area of 4096 sectors at the "
                            "drive's end"));

  EXPECT_TRUE(test::HasLine(BootAnalysisLines(analysis),
                            "  IDENTIFY DEVICE: 32768 sectors; READ NATIVE MAX ADDRESS EXT: 36864 "
                            "sectors: a host protected area of 4096 sectors (2.0 MiB in 512-byte "
                            "sectors)"));
  const nlohmann::json json = BootAnalysisJson(analysis)["drive_capacity"];
  EXPECT_EQ(json["checked"], true);
  EXPECT_EQ(json["user_sectors"], kVisible);
  EXPECT_EQ(json["native_sectors"], kVisible + 4096);
  EXPECT_EQ(json["hidden_sectors"], 4096);
  EXPECT_EQ(json["hpa_supported"], true);

  // Without a partition in it, the same area is a warning and no verdict line.
  test::DiskBytes inside(kVisible);
  // 2048 + 30720 = 32768, so the partition ends exactly at the reported capacity. This is the
  // boundary case: one sector more would reach into the hidden area. The drive script is the one
  // used above, so the partition's size is what changes the severity.
  inside.PutMbr({{0x80, 0x83, 2048, kVisible - 2048}});
  auto fitting = test::ScriptedDrive(inside);
  fitting->SetDevice(device);
  const DiskContext fitting_disk = test::ContextOf(fitting);
  const BootAnalysis fits = AnalyseBoot(fitting_disk, BuildDiskMap(fitting_disk));
  const auto warning =
      std::find_if(fits.findings.begin(), fits.findings.end(),
                   [](const Finding& f) { return f.code == "host-protected-area"; });
  ASSERT_NE(warning, fits.findings.end());
  EXPECT_EQ(warning->severity, Severity::kWarning);
  for (const std::string& line : fits.verdict)
    EXPECT_EQ(line.find("host protected area"), std::string::npos) << line;
}

// Images have no drive to ask: no record, no command.
TEST(DriveCapacity, ImagesAreNotAsked) {
  test::TempDir dir;
  const auto image = dir.path() / "disk.img";
  test::WriteZeroImage(image, 1 << 20);
  const DiskContext disk = MakeDiskContext(std::make_shared<ImageFileSource>(image.string()));
  // An image file yields no capacity record, which the JSON shows as null rather than as an object
  // saying the check failed.
  EXPECT_FALSE(CheckDriveCapacity(disk));
  EXPECT_TRUE(BootAnalysisJson(AnalyseBoot(disk, BuildDiskMap(disk)))["drive_capacity"].is_null());
}

}  // namespace
}  // namespace bootlens
