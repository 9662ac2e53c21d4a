// SPDX-License-Identifier: Apache-2.0
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace bootlens::test {

// Support for the tests: it wraps scripted drives in the contexts and catalogues the library
// takes, runs outside tools through the shell, and compares files and lines of text. RunCommand
// carries the tool work, and HaveTool, LoopDevicesUnavailable and CopySparse go by its exit
// status. A TempDir owns its directory, so files made there last only as long as the object.
DiskContext ContextOf(std::shared_ptr<const DriveSource> drive, uint32_t sector_size) {
  DiskContext context;
  context.location = drive->Location();
  context.kind = drive->Kind();
  context.size_bytes = drive->QuerySize().bytes;
  context.logical_sector_size = sector_size;
  context.physical_sector_size = sector_size;
  context.source = std::move(drive);
  return context;
}

DriveCatalogue CatalogueOf(std::vector<std::shared_ptr<ScriptedDriveSource>> drives) {
  // A vector of derived pointers does not convert to one of base pointers, so the range
  // constructor converts them one by one, in order.
  std::vector<std::shared_ptr<const DriveSource>> sources(drives.begin(), drives.end());
  return DriveCatalogue(std::move(sources));
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bootlens-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path only
  // after this call.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is not thrown out of the destructor, which would end the
  // process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return -1;
  std::string text;
  std::array<char, 4096> chunk{};
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    text.append(chunk.data(), n);
  // pclose gives a wait status, not the exit code: exit 1 arrives as 256 on Linux, and WEXITSTATUS
  // turns it back into 1. A shell killed by a signal yields -1.
  const int status = pclose(pipe);
  if (output != nullptr)
    *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name) {
  // The name goes into the shell text unquoted, so it must be a plain word.
  return RunCommand("command -v " + name + " >/dev/null || test -x /usr/sbin/" + name +
                    " || test -x /sbin/" + name) == 0;
}

std::string LoopDevicesUnavailable() {
  if (geteuid() != 0)
    return "attaching a loop device needs root";
  if (!std::filesystem::exists("/dev/loop-control"))
    return "this machine has no loop devices";
  TempDir probe;
  const auto image = probe.path() / "probe.img";
  std::ofstream(image).close();
  // resize_file needs an existing file, hence the empty one above; it grows to 1 MiB.
  std::filesystem::resize_file(image, 1 << 20);
  std::string device;
  if (RunCommand("losetup -f --show '" + image.string() + "'", &device) != 0)
    return "no loop device can be attached: " + device;
  // Cuts the line end losetup prints: in "/dev/loop0\n" the last other character is at 9, so
  // erasing starts at 10.
  device.erase(device.find_last_not_of('\n') + 1);
  // Detached before probe goes out of scope and deletes the image behind the device.
  RunCommand("losetup -d '" + device + "'");
  return {};
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : lines) {
    if (line.starts_with(prefix))
      found.push_back(line);
  }
  return found;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  // One read of the whole file: test images are tens of MiB.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return {};
  // Opening at the end makes tellg the file size.
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

void CopySparse(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string output;
  if (RunCommand("cp --sparse=always '" + from.string() + "' '" + to.string() + "'", &output) != 0)
    throw std::runtime_error("cannot copy " + from.string() + ": " + output);
}

bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  if (!in_a || !in_b)
    return false;
  std::vector<char> piece_a(1 << 20);
  std::vector<char> piece_b(piece_a.size());
  while (in_a && in_b) {
    in_a.read(piece_a.data(), static_cast<std::streamsize>(piece_a.size()));
    in_b.read(piece_b.data(), static_cast<std::streamsize>(piece_b.size()));
    // The counts differ once one file ends earlier. Two files of exactly 1 MiB match on the first
    // pass, then both read 0 bytes and reach the end together.
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(piece_a.begin(), piece_a.begin() + in_a.gcount(), piece_b.begin()))
      return false;
  }
  return in_a.eof() && in_b.eof();
}

}  // namespace bootlens::test
