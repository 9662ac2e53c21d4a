// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// "SCSI", "ATA", "USB" ... for the storage bus type codes 0 to 17 (17 is "NVMe"); empty for
// any other code.
std::string BusTypeName(int32_t bus_type);

// "Disk", "Tape", "CD/DVD" ... for the SCSI peripheral device types 0 to 17; empty for 10,
// 11 and any other code.
std::string DeviceTypeName(int32_t device_type);

// The text of a driver error byte of a failed identify request (0 to 10).
std::string DriverErrorText(uint8_t driver_error);

// The number of the highest set bit of `word`; 0 for a word without a set bit.
int HighestBitIndex(uint16_t word);

// The ATA standard of identify word 80 (major version number): "ATA-1" ... "ACS-2" for a
// highest set bit of 1 to 9, "Unknown" otherwise.
std::string AtaStandardName(uint16_t major_version);

// The SATA version of identify word 222: "ATA8-AST" ... "SATA 3.1" for a serial transport
// (top four bits 1) whose highest version bit is 0 to 6; empty otherwise.
std::string SataVersionName(uint16_t transport_version);

// The fastest link speed that identify word 76 (SATA capabilities) names: "1.5 Gb/s",
// "3.0 Gb/s" or "6.0 Gb/s" by its highest set bit among bits 1 to 3; empty otherwise.
std::string LinkSpeedName(uint16_t sata_capabilities);

// The negotiated link speed of identify word 77 (SATA additional capabilities), whose bits
// 3 to 1 hold a coded value (1, 2, 3 for 1.5, 3.0, 6.0 Gb/s) rather than one bit per speed;
// empty for any other value.
std::string CurrentLinkSpeedName(uint16_t sata_additional_capabilities);

}  // namespace bootlens
