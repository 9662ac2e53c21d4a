// SPDX-License-Identifier: Apache-2.0
#include "device/get_drive_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "diskio/system_error.h"
#include "scripted_devices.h"
#include "test_support.h"

namespace bootlens {
namespace {

using R = DeviceRequest;

// Expected messages are put together from the errno, so the tests fix the wording around the
// system's text and which error is passed on, but not the system's own words.
std::string ErrnoText(int error_number) {
  return SystemErrorText(SystemErrorFromErrno(error_number));
}

// `opened` and `result.ErrorText` are separate outcomes: a drive that opens and then fails a
// request gives true with a text, while one that cannot be opened gives false with a text.
struct Retrieval {
  bool opened = false;
  TDriveResult result;
  std::vector<DeviceRequest> requests;
};

// Puts one scripted drive in the catalogue, so it is found as number 0. The source is new on each
// call, which keeps the request logs of two retrievals apart, and the log is read after
// GetDriveResult returns, so it includes the close.
Retrieval Retrieve(const ScriptedDevice& device, int32_t drive_number = 0) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(4096), "/dev/sdq");
  drive->SetDevice(device);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  Retrieval retrieval;
  retrieval.opened = GetDriveResult(drive_number, retrieval.result);
  retrieval.requests = drive->DeviceRequests();
  return retrieval;
}

TEST(GetDriveResult, AtaDisk512eDecodesIdentifyWords) {
  const Retrieval r = Retrieve(test::AtaDevice(test::SataDisk512e()));
  ASSERT_TRUE(r.opened);
  const TDriveResult& d = r.result;
  EXPECT_EQ(d.ErrorText, "");
  // The order is part of the check: the descriptor's bus type decides the way taken, and SMART is
  // enabled before the identify data is read.
  EXPECT_EQ(r.requests, (std::vector<R>{R::kOpen, R::kStorageDescriptor, R::kSmartEnable,
                                        R::kIdentify, R::kClose}));
  EXPECT_EQ(d.DeviceName, "PhysicalDrive0");
  EXPECT_EQ(d.BusType, 3);
  EXPECT_EQ(d.BusTypeName, "ATA");
  EXPECT_EQ(d.DeviceTypeName, "Disk");
  EXPECT_EQ(d.ModelNumber, "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(d.SerialNumber, "WD-WCC6Y7HLE2P4");
  EXPECT_EQ(d.FirmwareRevision, "01.01A01");
  EXPECT_EQ(d.VendorId, "ATA     ");  // the descriptor's text, untrimmed
  // The descriptor's product text stops at 16 characters, while the model number above, from the
  // identify data, is complete.
  EXPECT_EQ(d.ProductId, "WDC WD10EZEX-08W");
  EXPECT_TRUE(d.LBA48Support);
  EXPECT_TRUE(d.SmartSupport);
  EXPECT_TRUE(d.SmartEnabled);
  EXPECT_EQ(d.SectorCount, 1953525168u);
  EXPECT_EQ(d.LogicalSectorSize, 512);
  // Eight logical sectors of 512 bytes share one physical sector, which is what 512e means.
  EXPECT_EQ(d.PhysicalSectorSize, 4096);
  // 1953525168 sectors * 512 bytes.
  EXPECT_EQ(d.DiskSize, 1000204886016u);
  EXPECT_EQ(d.MajorVersion, 0x03FC);
  EXPECT_EQ(d.MinorVersion, 0x001F);
  EXPECT_EQ(d.AtaStandard, "ACS-2");
  EXPECT_EQ(d.SataVersion, "SATA 3.1, max 6.0 Gb/s, cur 6.0 Gb/s");
  EXPECT_EQ(d.VendorUnique, (std::array<uint16_t, 4>{1, 2, 3, 0x80}));
  EXPECT_EQ(d.MediaType, 0);
  EXPECT_EQ(d.IdentifyWords[0], 0x0C5A);
  EXPECT_EQ(d.IdentifyWords[222], 0x107F);
  EXPECT_EQ(d.IdentifyWords[250], 0);
}

// The 4Kn disk has logical sectors of 4096 bytes, so its size is 976754646 * 4096 = 4000787030016
// bytes; multiplying by a fixed 512 would give an eighth of that. The parallel disk has no SATA
// text at all.
TEST(GetDriveResult, SectorSizesFollowWord106) {
  struct Case {
    const char* name;
    test::IdentifyWords identify;
    uint64_t sectors;
    int32_t logical;
    int32_t physical;
    std::string sata;
  } cases[] = {
      {"4Kn", test::SataDisk4Kn(), 976754646, 4096, 4096, "SATA 2.6, max 3.0 Gb/s, cur 3.0 Gb/s"},
      // Without 48-bit addressing word 106 and words 100..103 are not looked at.
      {"28-bit", test::ParallelAtaDisk(), 312581808, 512, 512, ""},
  };
  for (const auto& c : cases) {
    const TDriveResult d = Retrieve(test::AtaDevice(c.identify)).result;
    EXPECT_EQ(d.SectorCount, c.sectors) << c.name;
    EXPECT_EQ(d.LogicalSectorSize, c.logical) << c.name;
    EXPECT_EQ(d.PhysicalSectorSize, c.physical) << c.name;
    EXPECT_EQ(d.DiskSize, c.sectors * static_cast<uint64_t>(c.logical)) << c.name;
    EXPECT_EQ(d.SataVersion, c.sata) << c.name;
  }
}

TEST(GetDriveResult, AtaSerialOfTheDescriptorIsHexOfTheIdentifyBytes) {
  ScriptedDevice device = test::AtaDevice(test::SataDisk512e());
  // "S3Z2NB0K" as stored in identify words (pairs swapped), as hex digits, blank-padded.
  device.descriptor.descriptor.serial = "202020203353325a424e4b30";
  // The digits decode to "    3S2ZBNK0"; swapping the characters of each pair gives "S3Z2NB0K"
  // after four blanks, which are trimmed.
  EXPECT_EQ(Retrieve(device).result.SerialNumber, "S3Z2NB0K");

  // A serial too short to decode counts as none: the identify data gives it.
  device.descriptor.descriptor.serial = "2";
  EXPECT_EQ(Retrieve(device).result.SerialNumber, "WD-WCC6Y7HLE2P4");
}

// A descriptor with bus type 8 is reported as 3 (ATA) when the ATA way is taken, and keeps 8 when
// it is not. Vendor "Intel" keeps it only without padding, and the two AMD rows differ in nothing
// but the first letter of the product.
TEST(GetDriveResult, RaidBusTakesTheAtaWayUnlessIntelRaid) {
  struct Case {
    std::string vendor;
    std::string product;
    int32_t bus_type;
    bool identify_sent;
  } cases[] = {
      {"Intel   ", "Volume0", 3, true},  // padded: not exactly "Intel"
      {"Intel", "Volume0", 8, false},
      {"AMD", "Raid 0 Volume", 8, false},
      {"AMD", "raid 0 Volume", 3, true},  // the comparison is case-sensitive
  };
  for (const auto& c : cases) {
    ScriptedDevice device = test::AtaDevice(test::SataDisk512e());
    device.descriptor.descriptor.bus_type = 8;
    device.descriptor.descriptor.vendor = c.vendor;
    device.descriptor.descriptor.product = c.product;
    // The way without IDENTIFY asks for the geometry, as the USB test shows, so an answer is
    // scripted for the rows that stay RAID.
    device.geometry = GeometryAnswer{};
    const Retrieval r = Retrieve(device);
    EXPECT_EQ(r.result.BusType, c.bus_type) << c.vendor << c.product;
    EXPECT_EQ(r.result.BusTypeName, c.bus_type == 3 ? "ATA" : "RAID");
    // The request log shows which way was really taken, apart from the bus type that was reported.
    const bool identify_sent =
        std::find(r.requests.begin(), r.requests.end(), R::kIdentify) != r.requests.end();
    EXPECT_EQ(identify_sent, c.identify_sent) << c.vendor << c.product;
  }
}

TEST(GetDriveResult, UsbDiskTakesItsTextsFromInquiry) {
  const Retrieval r = Retrieve(test::UsbDevice());
  const TDriveResult& d = r.result;
  EXPECT_EQ(d.ErrorText, "");
  // No SMART or IDENTIFY request goes to a USB disk: the size comes from the geometry, the texts
  // from the standard inquiry, and the serial from an inquiry of its own.
  EXPECT_EQ(r.requests, (std::vector<R>{R::kOpen, R::kStorageDescriptor, R::kGeometry,
                                        R::kStandardInquiry, R::kSerialInquiry, R::kClose}));
  EXPECT_EQ(d.BusTypeName, "USB");
  EXPECT_EQ(d.VendorId, "SanDisk ");
  // Padded with blanks to 16 characters, as the vendor is to 8: inquiry texts are kept as they
  // arrive.
  EXPECT_EQ(d.ProductId, "Ultra Fit       ");
  EXPECT_EQ(d.ProductRevision, "1.00");
  EXPECT_EQ(d.SerialNumber, "4C530001230515116123");
  EXPECT_TRUE(d.RemoveMedia);
  EXPECT_EQ(d.MediaType, 11);
  EXPECT_EQ(d.DiskSize, 30752636928u);
  // 30752636928 bytes / 512 = 60063744 sectors.
  EXPECT_EQ(d.SectorCount, 60063744u);
  EXPECT_EQ(d.LogicalSectorSize, 512);
  // Nothing of the ATA way.
  EXPECT_EQ(d.AtaStandard, "");
  EXPECT_EQ(d.MajorVersion, 0);
  EXPECT_FALSE(d.SmartSupport);
  // The words stay zero because no identify data was read.
  EXPECT_EQ(d.IdentifyWords, (std::array<uint16_t, kIdentifyWordCount>{}));
}

// The two inquiries are decided separately. An empty vendor or an empty product is enough for the
// standard one, and an empty serial for the serial one. The geometry is asked for in each row,
// since the descriptor does not give the size.
TEST(GetDriveResult, InquiryOnlyWhereTheDescriptorLacksTexts) {
  struct Case {
    int32_t bus_type;
    std::string vendor;
    std::string product;
    std::string serial;
    std::vector<R> requests;
  } cases[] = {
      {1, "SEAGATE ", "ST4000NM0023    ", "Z1Z0ABCD", {R::kGeometry}},
      {1, "", "ST4000NM0023    ", "Z1Z0ABCD", {R::kGeometry, R::kStandardInquiry}},
      {10, "SEAGATE ", "", "Z1Z0ABCD", {R::kGeometry, R::kStandardInquiry}},
      {14, "0x1af4", "x", "", {R::kGeometry, R::kSerialInquiry}},
  };
  for (const auto& c : cases) {
    ScriptedDevice device = test::UsbDevice();
    device.descriptor.descriptor.bus_type = c.bus_type;
    device.descriptor.descriptor.vendor = c.vendor;
    device.descriptor.descriptor.product = c.product;
    device.descriptor.descriptor.serial = c.serial;
    // The open, the descriptor and the close are common to the rows, so the table lists just what
    // lies between them.
    std::vector<R> expected = {R::kOpen, R::kStorageDescriptor};
    expected.insert(expected.end(), c.requests.begin(), c.requests.end());
    expected.push_back(R::kClose);
    EXPECT_EQ(Retrieve(device).requests, expected) << c.bus_type << c.vendor;
  }
}

// Bus type 17 has a name and 18 has none; device types 10 and 11 have none although 17 does, so
// there are gaps inside the table as well as an end to it. An unnamed code gives an empty name and
// no error, and the number itself is kept.
TEST(GetDriveResult, NamesOfCodesOutsideTheTablesAreEmpty) {
  struct Case {
    int32_t bus_type;
    uint8_t device_type;
    std::string bus_name;
    std::string device_name;
  } cases[] = {{17, 0, "NVMe", "Disk"},
               {18, 10, "", ""},
               {15, 11, "eFileBackedVirtual", ""},
               {0, 17, "Unknown", "Other"},
               {1, 200, "SCSI", ""}};
  for (const auto& c : cases) {
    ScriptedDevice device = test::UsbDevice();
    device.descriptor.descriptor.bus_type = c.bus_type;
    device.descriptor.descriptor.device_type = c.device_type;
    const TDriveResult d = Retrieve(device).result;
    EXPECT_EQ(d.BusTypeName, c.bus_name) << c.bus_type;
    EXPECT_EQ(d.DeviceTypeName, c.device_name) << int{c.device_type};
    EXPECT_EQ(d.DeviceType, c.device_type);
  }
}

// Each case lets one request fail, from the descriptor onwards, and lists the requests up to and
// including that one. A request sent after the failure would make the logs differ. GetDriveResult
// still returns true, since the drive did open.
TEST(GetDriveResult, FirstFailureEndsTheRetrievalWithItsText) {
  struct Case {
    const char* name;
    ScriptedDevice device;
    std::string error_text;
    std::vector<R> requests;
  };
  std::vector<Case> cases;
  {
    ScriptedDevice d = test::AtaDevice(test::SataDisk512e());
    d.descriptor.error_number = EIO;
    cases.push_back({"descriptor",
                     d,
                     "IOCTL_STORAGE_QUERY_PROPERTY failed: " + ErrnoText(EIO),
                     {R::kStorageDescriptor}});
  }
  {
    ScriptedDevice d = test::AtaDevice(test::SataDisk512e());
    // Enabling SMART is not optional: when it fails, the identify data is not asked for.
    d.smart_enable.error_number = EACCES;
    cases.push_back({"enable",
                     d,
                     "SMART Enable Command Failed, Drive: 0 : " + ErrnoText(EACCES),
                     {R::kStorageDescriptor, R::kSmartEnable}});
  }
  {
    // The drive aborted the command: ERR in the status, ABRT in the error register.
    ScriptedDevice d = test::AtaDevice(test::SataDisk512e());
    d.identify.error_number = EIO;
    // 0x51 has bit 0 (ERR) set, so the error register counts, and its 0x04 appears in the message
    // as bIDEStatus=0004.
    d.identify.registers = AtaRegisters{.status = 0x51, .error = 0x04, .lba_mid = 0, .lba_high = 0};
    cases.push_back({"identify refused by the drive",
                     d,
                     "Identify Command Failed on Drive: Error from IDE controller "
                     "bIDEStatus=0004 : " +
                         ErrnoText(EIO),
                     {R::kStorageDescriptor, R::kSmartEnable, R::kIdentify}});
  }
  {
    ScriptedDevice d = test::AtaDevice(test::SataDisk512e());
    // A timeout brings no registers back, so the message says "No error" and 0000 although the
    // command failed; the errno text at its end tells the cause.
    d.identify.error_number = ETIMEDOUT;
    cases.push_back(
        {"identify timed out",
         d,
         "Identify Command Failed on Drive: No error bIDEStatus=0000 : " + ErrnoText(ETIMEDOUT),
         {R::kStorageDescriptor, R::kSmartEnable, R::kIdentify}});
  }
  {
    ScriptedDevice d = test::UsbDevice();
    d.geometry.error_number = EIO;
    cases.push_back({"geometry",
                     d,
                     "IOCTL_DISK_GET_DRIVE_GEOMETRY_EX failed: " + ErrnoText(EIO),
                     {R::kStorageDescriptor, R::kGeometry}});
  }
  {
    ScriptedDevice d = test::UsbDevice();
    d.standard_inquiry.error_number = ENOTTY;  // no SCSI device behind the drive
    cases.push_back({"standard inquiry",
                     d,
                     "IOCTL_SCSI_PASS_THROUGH Command Failed: " + ErrnoText(ENOTTY),
                     {R::kStorageDescriptor, R::kGeometry, R::kStandardInquiry}});
  }
  {
    ScriptedDevice d = test::UsbDevice();
    // A timeout ends the retrieval with an error, unlike EOPNOTSUPP, which a later test shows is
    // taken as a drive without a serial page.
    d.serial_inquiry.error_number = ETIMEDOUT;
    cases.push_back(
        {"serial inquiry",
         d,
         "IOCTL_SCSI_PASS_THROUGH Command Failed: " + ErrnoText(ETIMEDOUT),
         {R::kStorageDescriptor, R::kGeometry, R::kStandardInquiry, R::kSerialInquiry}});
  }
  {
    ScriptedDevice d = test::UsbDevice();
    d.serial_inquiry.data = test::UnitSerialPage("");
    d.serial_inquiry.data[3] = 8;  // a page length, but the text begins with a zero byte
    cases.push_back(
        {"empty serial",
         d,
         "Exception Getting SCSI Drive Inquiry Information",
         {R::kStorageDescriptor, R::kGeometry, R::kStandardInquiry, R::kSerialInquiry}});
  }
  {
    ScriptedDevice d = test::UsbDevice();
    // 250 characters do not fit into the data area and are an error, not a shortened serial. A
    // later test shows that 150 still fit.
    d.serial_inquiry.data = test::UnitSerialPage(std::string(250, 'A'));
    cases.push_back(
        {"serial past the data area",
         d,
         "Exception Getting SCSI Drive Inquiry Information",
         {R::kStorageDescriptor, R::kGeometry, R::kStandardInquiry, R::kSerialInquiry}});
  }
  for (const auto& c : cases) {
    const Retrieval r = Retrieve(c.device);
    EXPECT_TRUE(r.opened) << c.name;
    EXPECT_EQ(r.result.ErrorText, c.error_text) << c.name;
    std::vector<R> expected = {R::kOpen};
    expected.insert(expected.end(), c.requests.begin(), c.requests.end());
    // The open and the close frame the requests of each case, so a failure path that forgot to
    // close would be caught here.
    expected.push_back(R::kClose);  // the channel is closed on every path
    EXPECT_EQ(r.requests, expected) << c.name;
  }
}

// Fields are filled step by step and a failure does not clear them: the descriptor's texts survive
// a failed IDENTIFY, and the inquiry's vendor and the geometry's size survive a failed serial
// inquiry. What the failed step would have supplied stays empty or 0, so a caller has to look at
// ErrorText before using such a field.
TEST(GetDriveResult, FailureKeepsWhatWasFilledBefore) {
  ScriptedDevice device = test::AtaDevice(test::SataDisk512e());
  device.identify.error_number = EIO;
  const TDriveResult d = Retrieve(device, 0).result;
  EXPECT_EQ(d.BusTypeName, "ATA");
  EXPECT_EQ(d.VendorId, "ATA     ");
  EXPECT_EQ(d.ModelNumber, "");
  EXPECT_EQ(d.LogicalSectorSize, 0);
  EXPECT_EQ(d.PhysicalSectorSize, 0);

  ScriptedDevice usb = test::UsbDevice();
  usb.serial_inquiry.error_number = EIO;
  const TDriveResult u = Retrieve(usb).result;
  EXPECT_EQ(u.VendorId, "SanDisk ");
  EXPECT_EQ(u.DiskSize, 30752636928u);
  EXPECT_EQ(u.SerialNumber, "");
}

// Drive 0 exists but refuses to open, so its path is named with EACCES. Numbers -1 and 7 are not
// in the catalogue and have no path, so the message uses PhysicalDrive and the number, with
// ENOENT.
TEST(GetDriveResult, UnopenableDriveGivesFalseAndTheOpenText) {
  auto denied = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512), "/dev/sdz");
  denied->FailOpen(EACCES);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({denied}));
  struct Case {
    int32_t drive;
    std::string error_text;
  } cases[] = {
      {0, "Unable to open: /dev/sdz: " + ErrnoText(EACCES)},
      {-1, "Unable to open: PhysicalDrive-1: " + ErrnoText(ENOENT)},
      {7, "Unable to open: PhysicalDrive7: " + ErrnoText(ENOENT)},
  };
  for (const auto& c : cases) {
    TDriveResult d;
    EXPECT_FALSE(GetDriveResult(c.drive, d)) << c.drive;
    EXPECT_EQ(d.ErrorText, c.error_text);
    // The number and the name made from it are filled in even when the open fails, so the caller
    // can tell which drive the error is about.
    EXPECT_EQ(d.DriveNumber, c.drive);
    EXPECT_EQ(d.DeviceName, "PhysicalDrive" + std::to_string(c.drive));
    EXPECT_EQ(d.BusTypeName, "");
  }
  // A failed open leaves nothing in the log, neither an open nor a close.
  EXPECT_TRUE(denied->DeviceRequests().empty());
}

TEST(GetDriveResult, AnswersShorterOrLongerThanAskedStayInsideTheBuffers) {
  ScriptedDevice device = test::AtaDevice(test::SataDisk512e());
  // A device that sends 600 bytes: only the 512 asked for arrive.
  device.identify.data.resize(600, 0xFF);
  const TDriveResult longer = Retrieve(device).result;
  EXPECT_EQ(longer.ModelNumber, "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(longer.IdentifyWords[250], 0);

  // One that stops after word 47: the rest reads as zero.
  device.identify.data.resize(96);
  const TDriveResult shorter = Retrieve(device).result;
  EXPECT_EQ(shorter.ErrorText, "");
  EXPECT_EQ(shorter.ModelNumber, "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(shorter.SectorCount, 0u);
  EXPECT_EQ(shorter.AtaStandard, "Unknown");
  EXPECT_EQ(shorter.SataVersion, "");

  // A 36-byte standard INQUIRY and a serial page longer than the data area.
  ScriptedDevice usb = test::UsbDevice();
  // 36 bytes are just enough: the revision is the last field of a standard inquiry, in bytes 32 to
  // 35.
  usb.standard_inquiry.data.resize(36);
  usb.serial_inquiry.data = test::UnitSerialPage(std::string(150, 'B'));
  // The page's own length covers 150 characters; what follows in the longer answer must not get
  // into the serial.
  usb.serial_inquiry.data.resize(400, 'C');
  const TDriveResult u = Retrieve(usb).result;
  EXPECT_EQ(u.ProductRevision, "1.00");
  EXPECT_EQ(u.SerialNumber, std::string(150, 'B'));
}

TEST(GetDriveResult, DeviceWithoutASerialPageHasNoSerial) {
  ScriptedDevice usb = test::UsbDevice();
  // Byte 1 of the answer is the page code, which is 0x80 for the unit serial number. Another page
  // is taken as having no serial rather than as a failure, so its content is not misread as one.
  usb.serial_inquiry.data[1] = 0x83;  // another page came back
  TDriveResult d = Retrieve(usb).result;
  EXPECT_EQ(d.ErrorText, "");
  EXPECT_EQ(d.SerialNumber, "");

  // This one errno is accepted quietly: the drive does not know the page. EIO and ETIMEDOUT on the
  // same request end in an error, as shown above.
  usb.serial_inquiry.error_number = EOPNOTSUPP;  // rejected as an illegal request
  d = Retrieve(usb).result;
  EXPECT_EQ(d.ErrorText, "");
  EXPECT_EQ(d.SerialNumber, "");
  EXPECT_EQ(d.VendorId, "SanDisk ");
}

// The same record is passed to both calls, as a caller looping over drives might do.
TEST(GetDriveResult, EveryCallStartsFromAnEmptyRecord) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(512));
  ScriptedDevice device = test::UsbDevice();
  device.descriptor.descriptor.device_type = 5;
  drive->SetDevice(device);
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  TDriveResult d;
  ASSERT_TRUE(GetDriveResult(0, d));
  EXPECT_EQ(d.DeviceTypeName, "CD/DVD");

  // The second answer leaves gaps on purpose: type 30 has no name, and the failing inquiry
  // supplies no revision. Anything left of the first call, "CD/DVD" or a revision, would show in
  // these fields.
  device.descriptor.descriptor.device_type = 30;
  device.descriptor.descriptor.revision = "";
  device.standard_inquiry.error_number = EIO;
  drive->SetDevice(device);
  ASSERT_TRUE(GetDriveResult(0, d));
  EXPECT_EQ(d.DeviceTypeName, "");
  EXPECT_EQ(d.ProductRevision, "");
}

// SetDevice is not called here, so the source answers with its built-in defaults. The size follows
// the bytes it was given: 8192 / 512 = 16 sectors.
TEST(GetDriveResult, ScriptedDriveWithoutDeviceAnswersAsADiskOfItsBytes) {
  auto drive = std::make_shared<ScriptedDriveSource>(std::vector<uint8_t>(8192));
  ScopedActiveCatalogue catalogue(test::CatalogueOf({drive}));
  TDriveResult d;
  ASSERT_TRUE(GetDriveResult(0, d));
  EXPECT_EQ(d.ErrorText, "");
  EXPECT_EQ(d.BusTypeName, "Unknown");
  EXPECT_EQ(d.VendorId, "Scripted");
  EXPECT_EQ(d.SerialNumber, "SCRIPTED-0001");
  EXPECT_EQ(d.DiskSize, 8192u);
  EXPECT_EQ(d.SectorCount, 16u);
}

}  // namespace
}  // namespace bootlens
