// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_disk_image.h"

namespace bootlens::test {

// Disk images built to break a careless reader: looping and endless extended chains,
// addresses at the top of the 32-bit range, truncated and tiny images, sectors of FFh.
struct HostileImage {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<HostileImage> HostileImages();

// The GPT disks among them: headers and arrays with wrong CRCs, entry counts and sizes of 0
// and far too many, a header size past its sector, backup and array addresses and entries
// past the end of the disk, and a GPT on 4096-byte sectors.
std::vector<HostileImage> HostileGptImages();

// The image of that name among HostileImages(); throws std::out_of_range when none has it.
HostileImage HostileImageNamed(const std::string& name);

// What one report command printed and its exit status.
struct ReportOutcome {
  int status;
  std::string out;
};

// Runs the report for partitions 1 to 4 of drive 0 of the active catalogue, each with its
// boot-record dumps: every command a user can give it.
std::vector<ReportOutcome> RunEveryPartitionReport();

}  // namespace bootlens::test
