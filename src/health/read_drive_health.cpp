// SPDX-License-Identifier: Apache-2.0
#include "health/read_drive_health.h"

#include <array>
#include <cerrno>
#include <system_error>

#include "device/identify_strings.h"
#include "devicecmd/device_channel.h"
#include "diskio/access_advice.h"
#include "drives/drive_device.h"
#include "health/drive_text.h"
#include "health/identify_health.h"
#include "health/nvme_health_decode.h"
#include "health/scsi_log_pages.h"
#include "health/smart_attributes.h"
#include "health/smart_logs.h"
#include "health/smart_status.h"
#include "text/number_format.h"

namespace bootlens {

// Chooses a command path by the bus type the system reports and fills one HealthReport along it.
// ReadDriveHealth opens the channel, asks for the storage descriptor and passes both to the ATA,
// USB, NVMe or SCSI reader. The ATA and USB readers differ in how they get the identify data and
// then meet in ReadAtaSmart. The readers share the report by reference and return nothing, so
// failures are told in its notes and verdict reason. StopsForRights ends a path early when the
// system refuses a command for want of rights.
const char* const kHealthNeedsRootText =
    "Reading the drive's health needs root with the CAP_SYS_RAWIO capability (ATA and SCSI "
    "commands) or CAP_SYS_ADMIN (NVMe).";

namespace {

constexpr uint8_t kSelfTestLog = 0x06;
constexpr uint8_t kSummaryErrorLog = 0x01;

using Sector = std::array<uint8_t, kAtaSectorBytes>;

bool IsPermissionError(int error_number) {
  return error_number == EPERM || error_number == EACCES;
}

// The C library's own words for an errno, as the health report has always given them.
std::string GenericErrnoText(int error_number) {
  return std::generic_category().message(error_number);
}

// Gives a whole sentence for the notes: "IDENTIFY DEVICE" with EIO becomes "IDENTIFY DEVICE
// failed: Input/output error."
std::string Failure(const std::string& what, int error_number) {
  return what + " failed: " + GenericErrnoText(error_number) + ".";
}

// Refused for want of rights: says so once and tells the caller to stop.
bool StopsForRights(int error_number, HealthReport& report) {
  // Other errors leave the report untouched, so the caller still has to deal with them after a
  // false return.
  if (!IsPermissionError(error_number))
    return false;
  report.verdict_reason = "the system refused the drive commands";
  report.notes.emplace_back(kHealthNeedsRootText);
  return true;
}

// The separator goes in front of each text once something has been joined, so one text comes out
// unchanged and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& text : texts)
    joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

// Fills the identity from what the system knows, without a pass-through command to the drive. A
// failed geometry query adds no note and leaves the capacity and sector sizes as they were.
void FillIdentityFromSystem(DeviceChannel& channel, const StorageDescriptor& descriptor,
                            HealthIdentity& identity) {
  const std::string vendor = DriveTextUtf8(TrimText(descriptor.vendor));
  const std::string product = DriveTextUtf8(TrimText(descriptor.product));
  // The space goes in only when both parts exist, so a missing vendor or product leaves no stray
  // blank.
  identity.model = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
  identity.serial = DriveTextUtf8(TrimText(descriptor.serial));
  identity.firmware = DriveTextUtf8(TrimText(descriptor.revision));
  const GeometryAnswer geometry = channel.QueryGeometry();
  if (geometry.error_number == 0) {
    identity.capacity_bytes = geometry.disk_size;
    // Zero is not a usable sector size, so it is not stored; the same goes for the physical size
    // below.
    if (geometry.logical_sector_size != 0)
      identity.logical_sector_bytes = geometry.logical_sector_size;
    if (geometry.physical_sector_size != 0)
      identity.physical_sector_bytes = geometry.physical_sector_size;
  }
}

// The byte counts stay 0 until a read succeeds. After a failed threshold read the decoder thus
// gets an empty span, not a sector full of zeros that could pass for real thresholds.
struct SmartSectors {
  Sector data{};
  Sector thresholds{};
  uint32_t data_bytes = 0;
  uint32_t threshold_bytes = 0;
};

// The log address matters only for kReadLog; the other commands leave it at 0.
PassThroughAnswer ReadSmartSector(DeviceChannel& channel, SmartRead command,
                                  AtaPassThroughSize wrapper, Sector& sector,
                                  uint8_t log_address = 0) {
  return channel.ReadSmart(SmartReadRequest{command, log_address, wrapper}, sector);
}

// Reads each log only when the drive's capabilities announce it. A failure becomes a note in the
// ATA part and keeps neither the other log from being read nor the verdict from being decided.
void ReadSmartLogs(DeviceChannel& channel, AtaPassThroughSize wrapper,
                   const SmartCapabilities& capabilities, AtaHealth& ata) {
  Sector log{};
  if (capabilities.self_test) {
    const PassThroughAnswer answer =
        ReadSmartSector(channel, SmartRead::kReadLog, wrapper, log, kSelfTestLog);
    if (answer.error_number == 0) {
      // The span ends at the bytes received, so the decoder does not take the zeroed rest of the
      // buffer for log content.
      ata.self_tests =
          DecodeSelfTestLog(std::span<const uint8_t>(log.data(), answer.bytes_received));
    } else {
      ata.notes.push_back(Failure("Reading the self-test log", answer.error_number));
    }
  }
  if (capabilities.error_logging) {
    // The buffer is shared with the self-test log, so its old bytes are cleared before the second
    // read.
    log.fill(0);
    const PassThroughAnswer answer =
        ReadSmartSector(channel, SmartRead::kReadLog, wrapper, log, kSummaryErrorLog);
    if (answer.error_number == 0) {
      ata.error_count =
          DecodeErrorLogCount(std::span<const uint8_t>(log.data(), answer.bytes_received));
    } else {
      ata.notes.push_back(Failure("Reading the error log", answer.error_number));
    }
  }
}

// The verdict of RETURN STATUS; failing pre-failure attributes speak when it tells nothing.
void DecideAtaVerdict(const PassThroughAnswer& status, const AtaHealth& ata, HealthReport& report) {
  if (status.error_number == 0) {
    // RETURN STATUS answers in registers, not in data. By the ATA standard, 4Fh/C2h in LBA mid and
    // high means no threshold exceeded, and F4h/2Ch means one is.
    report.verdict = VerdictFromReturnStatus(status.registers.lba_mid, status.registers.lba_high);
    if (report.verdict == HealthVerdict::kPassed)
      report.verdict_reason = "S.M.A.R.T. RETURN STATUS: no threshold exceeded";
    else if (report.verdict == HealthVerdict::kFailed)
      report.verdict_reason = "S.M.A.R.T. RETURN STATUS: a threshold is exceeded";
    else
      report.verdict_reason = "S.M.A.R.T. RETURN STATUS came back without the status registers";
  } else {
    // Only the reason is set here; the verdict keeps the value it had, and the attribute check
    // below can still change it.
    report.verdict_reason =
        "S.M.A.R.T. RETURN STATUS failed: " + GenericErrnoText(status.error_number);
  }
  // This also runs after a passed status, so a failing pre-failure attribute overrides it. A
  // verdict that is already kFailed keeps the reason from RETURN STATUS.
  if (report.verdict != HealthVerdict::kFailed && AnyPrefailureFailingNow(ata.attributes)) {
    report.verdict = HealthVerdict::kFailed;
    report.verdict_reason = "a pre-failure attribute is at or below its threshold";
  }
}

// Both ATA paths end here, with the wrapper that worked for them. A null `identify` means IDENTIFY
// DEVICE failed: the identity is then left as the caller set it, support is unknown, and the
// S.M.A.R.T. commands are tried anyway.
void ReadAtaSmart(DeviceChannel& channel, AtaPassThroughSize wrapper, HealthReport& report,
                  const IdentifyHealthFacts* identify) {
  AtaHealth& ata = report.ata.emplace();
  if (identify != nullptr) {
    report.identity = identify->identity;
    ata.smart_supported = identify->smart_supported;
    ata.smart_enabled = identify->smart_enabled;
  }
  // An optional equals false only when it holds false. Unset means the identify words did not say,
  // and then the reading goes on; the same holds for the enabled test below.
  if (ata.smart_supported == false) {
    report.verdict_reason = "the drive does not support S.M.A.R.T.";
    return;
  }
  if (ata.smart_enabled == false) {
    report.verdict_reason = "S.M.A.R.T. is disabled";
    report.notes.emplace_back(
        "S.M.A.R.T. is disabled on this drive; the health report does not enable it.");
    return;
  }
  // RETURN STATUS brings no data sector; the buffer is there only because the shared helper takes
  // one.
  Sector unused{};
  const PassThroughAnswer status =
      ReadSmartSector(channel, SmartRead::kReturnStatus, wrapper, unused);
  // The status command goes first, so a refusal for want of rights ends the work before the other
  // S.M.A.R.T. commands. Its other errors wait for DecideAtaVerdict, since the attributes may
  // still be readable.
  if (StopsForRights(status.error_number, report))
    return;

  SmartSectors sectors;
  const PassThroughAnswer data =
      ReadSmartSector(channel, SmartRead::kReadData, wrapper, sectors.data);
  if (data.error_number == 0) {
    sectors.data_bytes = data.bytes_received;
    // Thresholds are asked for only once the attribute data has arrived, as they mean nothing
    // without it. If they fail, the attributes are still decoded, with an empty threshold span.
    const PassThroughAnswer thresholds =
        ReadSmartSector(channel, SmartRead::kReadThresholds, wrapper, sectors.thresholds);
    if (thresholds.error_number == 0) {
      sectors.threshold_bytes = thresholds.bytes_received;
      ata.thresholds_read = true;
    } else {
      ata.notes.push_back(Failure("Reading the attribute thresholds", thresholds.error_number));
    }
    const std::span<const uint8_t> data_bytes(sectors.data.data(), sectors.data_bytes);
    ata.attributes_read = true;
    ata.data_checksum_ok = SmartChecksumOk(data_bytes);
    // A bad checksum adds a note but does not stop the decoding, so data_checksum_ok has to be
    // read along with the attributes.
    if (!ata.data_checksum_ok)
      ata.notes.emplace_back("The attribute data's checksum does not match.");
    ata.attributes = DecodeSmartAttributes(
        data_bytes, std::span<const uint8_t>(sectors.thresholds.data(), sectors.threshold_bytes));
    // The capabilities come out of the same sector as the attributes, so without that sector no
    // log is read.
    ReadSmartLogs(channel, wrapper, DecodeSmartCapabilities(data_bytes), ata);
  } else {
    ata.notes.push_back(Failure("Reading the attributes", data.error_number));
  }
  // Must come after the attributes are decoded, because a failing pre-failure attribute can change
  // the verdict.
  DecideAtaVerdict(status, ata, report);
}

// libata disks take ATA PASS-THROUGH (16). Without identify data the system's texts name
// the drive.
void ReadAtaWay(DeviceChannel& channel, const StorageDescriptor& descriptor, HealthReport& report) {
  report.transport = HealthTransport::kAta;
  std::array<uint8_t, kIdentifyDataBytes> identify{};
  const PassThroughAnswer answer = channel.IdentifyDeviceVia(AtaPassThroughSize::k16, identify);
  if (StopsForRights(answer.error_number, report))
    return;
  if (answer.error_number != 0) {
    report.notes.push_back(Failure("IDENTIFY DEVICE", answer.error_number));
    // Has to be done before ReadAtaSmart, which with a null `identify` leaves the identity alone.
    FillIdentityFromSystem(channel, descriptor, report.identity);
    ReadAtaSmart(channel, AtaPassThroughSize::k16, report, nullptr);
    return;
  }
  const IdentifyHealthFacts facts = DecodeIdentifyForHealth(identify);
  ReadAtaSmart(channel, AtaPassThroughSize::k16, report, &facts);
}

// A USB bridge may pass ATA commands in either wrapper, or in none. A command that reached
// the drive and was refused by it (ERR in its status) shows that the wrapper passes.
void ReadUsbWay(DeviceChannel& channel, const StorageDescriptor& descriptor, HealthReport& report) {
  std::array<uint8_t, kIdentifyDataBytes> identify{};
  for (const AtaPassThroughSize wrapper : {AtaPassThroughSize::k16, AtaPassThroughSize::k12}) {
    // Clears whatever the first wrapper's failed attempt may have left, so that the second starts
    // from zeros.
    identify.fill(0);
    const PassThroughAnswer answer = channel.IdentifyDeviceVia(wrapper, identify);
    if (StopsForRights(answer.error_number, report))
      return;
    // The first wrapper that gets through is used for all later S.M.A.R.T. commands, and the
    // return below keeps the other from being tried. Any other error moves on to the next wrapper.
    if (answer.error_number == 0 || answer.registers.ReportsError()) {
      report.transport = HealthTransport::kAtaBehindUsb;
      if (answer.error_number == 0) {
        const IdentifyHealthFacts facts = DecodeIdentifyForHealth(identify);
        ReadAtaSmart(channel, wrapper, report, &facts);
      } else {
        report.notes.push_back(Failure("IDENTIFY DEVICE", answer.error_number));
        ReadAtaSmart(channel, wrapper, report, nullptr);
      }
      return;
    }
  }
  // Reached only when neither wrapper got through, which leaves the system's own texts to name the
  // drive.
  report.transport = HealthTransport::kUsbNoAta;
  FillIdentityFromSystem(channel, descriptor, report.identity);
  report.verdict_reason = "no ATA command reaches the drive";
  report.notes.emplace_back(
      "The USB bridge passes no ATA command (it rejected ATA PASS-THROUGH (16) and (12)), so "
      "the drive behind it cannot be asked for its S.M.A.R.T. data.");
}

void ReadNvmeWay(DeviceChannel& channel, const StorageDescriptor& descriptor,
                 HealthReport& report) {
  report.transport = HealthTransport::kNvme;
  // The system's texts go in first, so the report names the drive even if a command below is
  // refused. The controller's own strings then replace model, serial and firmware, while capacity
  // and sector sizes stay as the geometry gave them.
  FillIdentityFromSystem(channel, descriptor, report.identity);
  std::array<uint8_t, kNvmeIdentifyBytes> identify{};
  const PassThroughAnswer controller = channel.NvmeIdentifyController(identify);
  if (StopsForRights(controller.error_number, report))
    return;
  if (controller.error_number == 0) {
    report.nvme_controller =
        DecodeNvmeController(std::span<const uint8_t>(identify.data(), controller.bytes_received));
    if (report.nvme_controller) {
      report.identity.model = report.nvme_controller->model;
      report.identity.serial = report.nvme_controller->serial;
      report.identity.firmware = report.nvme_controller->firmware;
    }
  } else {
    // Not fatal: the verdict rests on the health log alone, which is still asked for below.
    report.notes.push_back(Failure("Identify Controller", controller.error_number));
  }
  std::array<uint8_t, kNvmeHealthLogBytes> page{};
  const PassThroughAnswer log = channel.NvmeHealthLog(page);
  if (StopsForRights(log.error_number, report))
    return;
  if (log.error_number != 0) {
    report.verdict_reason = "the health log could not be read";
    report.notes.push_back(Failure("Reading the SMART / Health Information log", log.error_number));
    return;
  }
  report.nvme_log = DecodeNvmeHealthLog(std::span<const uint8_t>(page.data(), log.bytes_received));
  if (!report.nvme_log) {
    report.verdict_reason = "the health log came back too short";
    return;
  }
  // Any set bit fails the drive. Warning 09h has bits 0 and 3, so the reason names both the low
  // spare and the read-only media.
  const uint8_t warning = report.nvme_log->critical_warning;
  if (warning == 0) {
    report.verdict = HealthVerdict::kPassed;
    report.verdict_reason = "critical warning 00h: none";
  } else {
    report.verdict = HealthVerdict::kFailed;
    report.verdict_reason =
        "critical warning " + Hex(warning, 2) + "h: " + Joined(report.nvme_log->warnings);
  }
}

void ReadScsiWay(DeviceChannel& channel, const StorageDescriptor& descriptor,
                 HealthReport& report) {
  FillIdentityFromSystem(channel, descriptor, report.identity);
  std::array<uint8_t, kLogPageBytes> page{};
  // Collected locally and moved into the report at the very end, so the early returns below leave
  // no half-filled SCSI part behind.
  ScsiHealth scsi;
  bool any_page = false;
  for (const uint8_t code :
       {scsi_log_page::kInformationalExceptions, scsi_log_page::kTemperature}) {
    page.fill(0);
    const PassThroughAnswer answer = channel.LogSense(code, page);
    if (StopsForRights(answer.error_number, report))
      return;
    // ENOTTY is the errno for an ioctl the device does not take, so asking for the other page
    // would be pointless. Other errors below cost only the page concerned.
    if (answer.error_number == ENOTTY) {
      report.verdict_reason = "the device takes no drive commands";
      report.notes.emplace_back(
          "The device takes no ATA, NVMe or SCSI command, so it has no health to read.");
      return;
    }
    if (answer.error_number != 0) {
      scsi.notes.push_back(Failure("LOG SENSE page " + Hex(code, 2) + "h", answer.error_number));
      continue;
    }
    // Tells a device that answered some page, but without exceptions, from one that answered none;
    // the reason at the end depends on it.
    any_page = true;
    const std::span<const uint8_t> bytes(page.data(), answer.bytes_received);
    if (code == scsi_log_page::kTemperature)
      DecodeTemperaturePage(bytes, scsi);
    else
      DecodeInformationalExceptionsPage(bytes, scsi);
  }
  report.transport = HealthTransport::kScsi;
  if (scsi.exception_asc) {
    // Only the ASC decides: 00h passes whatever the ASCQ is, while 5Dh fails.
    const bool none = *scsi.exception_asc == 0;
    report.verdict = none ? HealthVerdict::kPassed : HealthVerdict::kFailed;
    report.verdict_reason = none ? "informational exceptions: none"
                                 : "informational exception ASC/ASCQ " +
                                       Hex(*scsi.exception_asc, 2) + "h/" +
                                       Hex(scsi.exception_ascq.value_or(0), 2) + "h";
  } else {
    report.verdict_reason = any_page ? "the device keeps no informational exceptions page"
                                     : "the device answered no health log page";
  }
  report.scsi = std::move(scsi);
}

}  // namespace

HealthReport ReadDriveHealth(const DiskContext& disk) {
  HealthReport report;
  report.location = PathTextUtf8(disk.location);
  if (disk.source == nullptr) {
    report.verdict_reason = "no drive";
    return report;
  }
  OpenedChannel opened = OpenDriveChannel(*disk.source);
  if (opened.channel == nullptr) {
    report.verdict_reason = "the drive could not be opened";
    // Empty advice means there is nothing special to say about this error, so the plain errno
    // sentence takes its place.
    const std::string advice = AccessAdvice(disk.location, opened.open_error);
    report.notes.push_back(advice.empty() ? "Cannot open " + report.location + ": " +
                                                GenericErrnoText(opened.open_error) + "."
                                          : PathTextUtf8(advice));
    return report;
  }
  // The reference points at the object held through `opened`, which must stay in scope until the
  // reader has returned.
  DeviceChannel& channel = *opened.channel;
  const StorageDescriptorAnswer descriptor = channel.QueryStorageDescriptor();
  if (descriptor.error_number != 0) {
    report.verdict_reason = "the system does not say what the drive is";
    report.notes.push_back(Failure("Asking the system what the drive is", descriptor.error_number));
    return report;
  }
  // kRaid shares the ATA path, and any bus type without a case is asked for SCSI log pages.
  switch (descriptor.descriptor.bus_type) {
    case bus_type::kFileBackedVirtual:
      report.verdict_reason = "an image file has no drive health";
      report.notes.emplace_back("An image file is no drive: it has no health to read.");
      break;
    case bus_type::kAta:
    case bus_type::kAtapi:
    case bus_type::kRaid:
      ReadAtaWay(channel, descriptor.descriptor, report);
      break;
    case bus_type::kUsb:
      ReadUsbWay(channel, descriptor.descriptor, report);
      break;
    case bus_type::kNvme:
      ReadNvmeWay(channel, descriptor.descriptor, report);
      break;
    default:
      ReadScsiWay(channel, descriptor.descriptor, report);
      break;
  }
  return report;
}

}  // namespace bootlens
