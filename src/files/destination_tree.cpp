// SPDX-License-Identifier: Apache-2.0
#include "files/destination_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace bootlens {
namespace {

// Maps paths of the source file system to directories and files under the destination, keeping
// names legal and existing files untouched. Directory() resolves the parents first and remembers
// its results in directories_, while CreateFile() asks it for the parent and then creates a new
// file there. Both pass the name through SafeFileName() and, when it is taken, try NumberedName()
// up to kMaxNumber. Directory times are collected during the copy and must be applied after the
// last file is created.
constexpr size_t kMaxNameBytes = 255;
constexpr int kMaxNumber = 9999;

// The longest prefix of `text` of at most `bytes` bytes that ends between two characters.
std::string CutAtCharacter(const std::string& text, size_t bytes) {
  if (text.size() <= bytes)
    return text;
  // The byte at `end` is the first one dropped: while it is a UTF-8 continuation byte (10xxxxxx)
  // the cut would split a character, so it moves back. With a two-byte character at 254 and 255, a
  // limit of 255 gives 254 bytes.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (const char c : name)
    safe += c == '/' || c == '\0' ? '_' : c;
  if (safe.empty())
    return "_";
  if (safe == "." || safe == "..")
    safe = "_" + safe;
  return CutAtCharacter(safe, kMaxNameBytes);
}

std::string NumberedName(const std::string& name, int number) {
  const std::string tag = " (" + std::to_string(number) + ")";
  const size_t dot = name.rfind('.');
  // The extension counts its dot and must be 2 to 16 bytes long: "a.tar.gz" gives "a.tar (1).gz",
  // while ".bashrc" has no extension and gives ".bashrc (1)".
  const bool has_extension =
      dot != std::string::npos && dot > 0 && name.size() - dot >= 2 && name.size() - dot <= 16;
  std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : std::string();
  // Only the stem is shortened. Tag and extension take at most 7 + 16 bytes for numbers up to
  // 9999, so the subtraction cannot wrap.
  stem = CutAtCharacter(stem, kMaxNameBytes - tag.size() - extension.size());
  return stem + tag + extension;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {"/", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

DestinationTree::DestinationTree(std::string root, std::function<void(const std::string&)> notice)
    : root_(std::move(root)), notice_(std::move(notice)) {
  // This entry is where the recursion in Directory() ends.
  directories_["/"] = root_;
}

std::optional<std::string> DestinationTree::Directory(const std::string& path) {
  if (auto known = directories_.find(path); known != directories_.end())
    return known->second;
  const auto [parent_path, name] = SplitPath(path);
  const std::optional<std::string> parent = Directory(parent_path);
  if (!parent)
    return std::nullopt;
  const std::string safe = SafeFileName(name);
  if (safe != name)
    notice_(path + ": written as \"" + safe + "\" (a name this system cannot hold as it is)");
  for (int number = 0; number <= kMaxNumber; ++number) {
    const std::string candidate = *parent + "/" + (number == 0 ? safe : NumberedName(safe, number));
    if (mkdir(candidate.c_str(), 0777) == 0) {
      if (number > 0)
        notice_(path + ": written as " + candidate + " (the name was taken)");
      directories_[path] = candidate;
      created_[candidate] = path;
      return candidate;
    }
    if (errno != EEXIST) {
      notice_(path + ": directory not created at " + candidate + ": " + std::strerror(errno));
      return std::nullopt;
    }
    // A directory that was there before the copy takes the files in beside its own; one this
    // copy made for another name of the file system does not.
    struct stat status {};
    const auto made = created_.find(candidate);
    // lstat() does not follow a symbolic link, so a link to a directory counts as a taken name and
    // the next number is tried.
    if (lstat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        (made == created_.end() || made->second == path)) {
      directories_[path] = candidate;
      return candidate;
    }
  }
  notice_(path + ": directory not created: every numbered name is taken");
  return std::nullopt;
}

DestinationTree::NewFile DestinationTree::CreateFile(const std::string& path) {
  NewFile result;
  const auto [parent_path, name] = SplitPath(path);
  const std::optional<std::string> parent = Directory(parent_path);
  if (!parent) {
    // Directory() has already told why; the path stays empty, as no name was tried.
    result.error_number = ENOENT;
    return result;
  }
  const std::string safe = SafeFileName(name);
  if (safe != name)
    notice_(path + ": written as \"" + safe + "\" (a name this system cannot hold as it is)");
  for (int number = 0; number <= kMaxNumber; ++number) {
    const std::string candidate = *parent + "/" + (number == 0 ? safe : NumberedName(safe, number));
    // O_EXCL makes the test for the name and the creation one step, and it fails on a symbolic
    // link too, so no existing file is opened.
    const int fd =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (number > 0)
        notice_(path + ": written as " + candidate + " (the name was taken)");
      result.fd = fd;
      result.path = candidate;
      return result;
    }
    if (errno != EEXIST) {
      result.error_number = errno;
      result.path = candidate;
      return result;
    }
  }
  result.error_number = EEXIST;
  return result;
}

void DestinationTree::KeepDirectoryTime(const std::string& path, int64_t modified) {
  // `path` is the destination path that Directory() returned, not the file system's.
  directory_times_.emplace_back(path, modified);
}

void DestinationTree::ApplyDirectoryTimes() {
  for (const auto& [path, modified] : directory_times_) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  directory_times_.clear();
}

}  // namespace bootlens
