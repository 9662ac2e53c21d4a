// SPDX-License-Identifier: Apache-2.0
// Writes every image of the hostile corpus into a folder, one file each, so that the programs
// themselves can be run on them (scripts/bench-peers).
// Usage: hostile_corpus FOLDER
#include <cctype>
#include <filesystem>
#include <iostream>

#include "hostile_images.h"
#include "test_disk_image.h"

namespace {

// "GPT of 2^32-1 entries" -> "gpt-of-2-32-1-entries.img"
std::string FileName(const std::string& name) {
  std::string file;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (!file.empty() && file.back() != '-')
      file += '-';
  }
  while (!file.empty() && file.back() == '-')
    file.pop_back();
  return file + ".img";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hostile_corpus FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& image : bootlens::test::HostileImages()) {
    const auto path = folder / FileName(image.name);
    bootlens::test::WriteImage(path, image.bytes);
    std::cout << path.string() << '\n';
  }
  return 0;
}
