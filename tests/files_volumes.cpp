// SPDX-License-Identifier: Apache-2.0
#include "files_volumes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "test_support.h"

namespace bootlens::test {
namespace {

namespace fs = std::filesystem;

// Records the file in `entries` by the same call that writes it, so the expected tree cannot drift
// from the one on disk. Parent directories are created but not recorded; WriteTree adds those
// itself.
void WriteFile(const fs::path& path, const std::string& content, TreeEntries& entries,
               const std::string& volume_path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  entries[volume_path] = {"file", content.size()};
}

// Runs a tool; its words fail the test when it fails.
bool Tool(const std::string& command) {
  std::string output;
  const int status = RunCommand("LC_ALL=C.UTF-8 TZ=UTC " + command, &output);
  if (status != 0)
    ADD_FAILURE() << command << " failed (" << status << "): " << output;
  return status == 0;
}

// Single quotes keep a path with blanks or Unicode one shell word; the path itself must hold no
// single quote.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Copies the tree into a mounted file system and deletes a file there; unmounts.
bool FillMounted(const fs::path& mount, const fs::path& tree) {
  // The sync between writing and removing puts the content on the volume before its entry goes;
  // without it the data might not reach the image that the recovery test reads.
  const bool filled =
      Tool("cp -r --preserve=timestamps " + Quoted(tree) + "/. " + Quoted(mount)) &&
      Tool("printf '%s' '" + std::string(kDeletedContent) + "' > " + Quoted(mount / "deleted.txt") +
           " && sync && rm " + Quoted(mount / "deleted.txt") + " && sync");
  // The unmount stands first so that it runs after a failed copy too; `filled && Tool(...)` would
  // leave the volume mounted.
  return Tool("umount " + Quoted(mount)) && filled;
}

}  // namespace

// The map returned has 310 entries: 306 files and 4 directories. The root and the deleted file are
// not in it.
TreeEntries WriteTree(const fs::path& root) {
  TreeEntries entries;
  WriteFile(root / "notes.txt", "hello from the file level\n", entries, "/notes.txt");
  WriteFile(root / "empty.txt", "", entries, "/empty.txt");
  WriteFile(root / "Ünïcödé ünd 文件.txt", "unicode\n", entries, "/Ünïcödé ünd 文件.txt");
  const std::string long_name = std::string(180, 'L') + " long name.txt";
  WriteFile(root / long_name, "long\n", entries, "/" + long_name);
  // A fixed seed gives the same bytes on each run, and random content makes a misplaced cluster
  // show in a byte comparison.
  std::mt19937 random(20210304);
  std::string big(3 << 20, '\0');
  for (char& c : big)
    c = static_cast<char>(random());
  WriteFile(root / "big.bin", big, entries, "/big.bin");
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(1000 + i) + ".txt";
    WriteFile(root / "many" / name, std::to_string(i) + "\n", entries, "/many/" + name);
  }
  WriteFile(root / "a" / "b" / "c" / "deep.txt", "deep\n", entries, "/a/b/c/deep.txt");
  for (const char* directory : {"/many", "/a", "/a/b", "/a/b/c"})
    entries[directory] = {"dir", 0};
  // Every file and directory the same time.
  const timespec times[2] = {{kTreeTime, 0}, {kTreeTime, 0}};
  // The times are set after the last write, since creating a file in a directory changes the
  // directory's own time.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
  return entries;
}

std::string MakeVolume(const std::string& type, const fs::path& image, const fs::path& tree) {
  fs::remove(image);
  const fs::path work = image.parent_path();
  if (type == "FAT32") {
    const fs::path deleted = work / "deleted.txt";
    std::ofstream(deleted) << kDeletedContent;
    Tool("truncate -s 48M " + Quoted(image) + " && mformat -i " + Quoted(image) +
         " -F -v FILES :: && mcopy -s -m -i " + Quoted(image) + " " + Quoted(tree) +
         "/* ::/ && mcopy -i " + Quoted(image) + " " + Quoted(deleted) +
         " ::/deleted.txt && mdel -i " + Quoted(image) + " ::/deleted.txt");
    return {};
  }
  if (type == "ext4") {
    // mke2fs fills the volume from the directory while making it, so nothing is mounted and no
    // file can be deleted in it.
    Tool("mke2fs -q -t ext4 -L FILES -d " + Quoted(tree) + " " + Quoted(image) + " 32M");
    return {};
  }
  const fs::path mount = work / ("mount-" + type);
  fs::create_directories(mount);
  if (type == "NTFS") {
    if (geteuid() != 0)
      return "mounting NTFS with ntfs-3g needs root";
    Tool("truncate -s 48M " + Quoted(image) + " && mkntfs -q -F -f -L FILES " + Quoted(image));
    std::string output;
    if (RunCommand("ntfs-3g " + Quoted(image) + " " + Quoted(mount), &output) != 0)
      return "ntfs-3g cannot mount here: " + output;
    FillMounted(mount, tree);
    return {};
  }
  if (type == "exFAT") {
    if (const std::string why = LoopDevicesUnavailable(); !why.empty())
      return why;
    Tool("truncate -s 48M " + Quoted(image) + " && mkfs.exfat -L FILES " + Quoted(image) +
         " > /dev/null");
    std::string device;
    if (RunCommand("losetup -f --show " + Quoted(image), &device) != 0)
      return "no loop device: " + device;
    // Drops the newline losetup prints: "/dev/loop0\n" is cut from index 10. With nothing but
    // newlines npos + 1 is 0, which empties the string.
    device.erase(device.find_last_not_of('\n') + 1);
    std::string output;
    std::string why;
    // A failed mount is kept in `why` instead of returned at once, so that the loop device is
    // detached on both paths.
    if (RunCommand("mount.exfat-fuse '" + device + "' " + Quoted(mount), &output) != 0)
      why = "exfat-fuse cannot mount here: " + output;
    else
      FillMounted(mount, tree);
    RunCommand("losetup -d '" + device + "'");
    return why;
  }
  ADD_FAILURE() << "no maker for " << type;
  return {};
}

}  // namespace bootlens::test
