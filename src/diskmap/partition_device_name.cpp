// SPDX-License-Identifier: Apache-2.0
#include "diskmap/partition_device_name.h"

#include <cctype>

namespace bootlens {

// Builds the name from the text alone, without asking the system whether such a partition exists.
std::string PartitionDeviceName(const std::string& disk_node, uint32_t number) {
  const size_t slash = disk_node.find_last_of('/');
  std::string name = slash == std::string::npos ? disk_node : disk_node.substr(slash + 1);
  // A node ending in a slash leaves no name, and back() needs a character.
  if (name.empty())
    return name;
  if (std::isdigit(static_cast<unsigned char>(name.back())) != 0)
    name += 'p';
  return name + std::to_string(number);
}

}  // namespace bootlens
