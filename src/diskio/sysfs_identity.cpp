/*
 * Gathers a block device's identity texts from small sysfs files, trying alternative paths in
 * order for each text. The serial has a binary fallback, a vital product data page decoded here,
 * used when the text files give nothing. Missing files leave empty strings, not errors.
 */
#include "diskio/sysfs_identity.h"

#include <fstream>
#include <initializer_list>
#include <iterator>

#include "diskio/sysfs.h"

namespace bootlens {
namespace {

// The payload of a unit serial number page as sysfs keeps it (binary, header of four bytes).
std::string SerialFromVpdPage80(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened also ends here, as an empty page.
  if (page.size() < 4)
    return "";
  // Big-endian length: bytes 00 14 mean 20. If it exceeds what was read, substr stops at the end
  // of the page.
  const size_t length = (static_cast<uint8_t>(page[2]) << 8) | static_cast<uint8_t>(page[3]);
  std::string serial = page.substr(4, length);
  if (auto zero = serial.find('\0'); zero != std::string::npos)
    serial.resize(zero);
  return serial;
}

std::string FirstOf(std::initializer_list<std::string> paths) {
  for (const auto& path : paths) {
    if (auto text = ReadSysfsText(path))
      return *text;
  }
  return "";
}

}  // namespace

IdentityAnswer ReadSysfsIdentityTexts(const std::string& block_dir) {
  IdentityAnswer answer;
  const std::string device = block_dir + "/device";
  answer.vendor = FirstOf({device + "/vendor"});
  answer.product = FirstOf({device + "/model", device + "/name"});
  answer.revision = FirstOf({device + "/rev", device + "/firmware_rev"});
  answer.serial = FirstOf({block_dir + "/serial", device + "/serial"});
  if (answer.serial.empty())
    answer.serial = SerialFromVpdPage80(device + "/vpd_pg80");
  return answer;
}

}  // namespace bootlens
