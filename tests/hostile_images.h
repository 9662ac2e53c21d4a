#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootlens::test {

// Disk images built to break a careless reader: looping and endless extended chains,
// addresses at the top of the 32-bit range, truncated and tiny images, sectors of FFh.
struct HostileImage {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<HostileImage> HostileImages();

}  // namespace bootlens::test
