// SPDX-License-Identifier: Apache-2.0
#include "files/file_records.h"

namespace bootlens {

// Turns file kinds into report words and adds up an entry's unreadable sectors.
const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::kFile:
      return "file";
    case FileKind::kDirectory:
      return "dir";
    case FileKind::kLink:
      return "link";
    case FileKind::kOther:
      return "other";
  }
  // Reached just for a value outside the enumerators, which a cast can produce.
  return "other";
}

uint64_t FileEntry::UnreadableSectorCount() const {
  uint64_t count = 0;
  for (const UnreadableRange& range : unreadable)
    count += range.Count();
  return count;
}

}  // namespace bootlens
