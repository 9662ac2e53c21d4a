#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "diskio/little_endian.h"

namespace bootlens::test {

void PutEntry(SectorBuffer& sector, int slot, const EntrySpec& e) {
  uint8_t* p = sector.data() + 446 + 16 * (slot - 1);
  p[0] = e.boot_flag;
  p[1] = e.head;
  WriteLe16(p + 2, e.sect_cyl);
  p[4] = e.type;
  p[5] = e.end_head;
  WriteLe16(p + 6, e.end_sect_cyl);
  WriteLe32(p + 8, e.start);
  WriteLe32(p + 12, e.size);
}

void PutSignature(SectorBuffer& sector) {
  sector[510] = 0x55;
  sector[511] = 0xAA;
}

void PutText(SectorBuffer& sector, size_t offset, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    sector[offset + i] = static_cast<uint8_t>(text[i]);
}

SectorBuffer EbrSector(const EntrySpec& logical, const EntrySpec& link) {
  SectorBuffer ebr{};
  PutEntry(ebr, 1, logical);
  PutEntry(ebr, 2, link);
  PutSignature(ebr);
  return ebr;
}

void DiskBytes::PutSector(uint64_t lba, const SectorBuffer& sector) {
  std::copy(sector.begin(), sector.end(), bytes_.begin() + static_cast<long>(lba * kSectorBytes));
}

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
  std::vector<std::shared_ptr<const DriveSource>> sources(drives.begin(), drives.end());
  return DriveCatalogue(std::move(sources));
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bootlens-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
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
  const int status = pclose(pipe);
  if (output != nullptr)
    *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null || test -x /usr/sbin/" + name +
                    " || test -x /sbin/" + name) == 0;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  // One read of the whole file: test images are tens of MiB.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace bootlens::test
