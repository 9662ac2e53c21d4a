// SPDX-License-Identifier: Apache-2.0
#include "files/child/volume_walk.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "files/child/parent_channel.h"
#include "files/child/tsk_disk_image.h"
#include "files/child/tsk_library.h"
#include "files/file_records.h"
#include "files/file_stream.h"
#include "files/isolated_child.h"
#include "partitions/gpt_entry.h"

namespace bootlens {
namespace {

// How FAT's library names the volume label's directory entry.
constexpr std::string_view kLabelEntrySuffix = " (Volume Label Entry)";

// NTFS keeps its own structures in records 0 to 23 (24 to 26 are free for them too).
constexpr TSK_INUM_T kNtfsFirstUserRecord = 27;

// Bytes of a file read and sent at once; a read that fails is retried a block at a time.
constexpr size_t kContentChunk = 1 << 20;

std::string VolumeTypeText(const std::string& library_name) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"fat12", "FAT12"}, {"fat16", "FAT16"},      {"fat32", "FAT32"}, {"exfat", "exFAT"},
      {"ntfs", "NTFS"},   {"ext2", "ext2"},        {"ext3", "ext3"},   {"ext4", "ext4"},
      {"hfs", "HFS+"},    {"iso9660", "ISO 9660"}, {"ufs1", "UFS1"},   {"ufs2", "UFS2"},
      {"apfs", "APFS"},   {"yaffs2", "YAFFS2"}};
  for (const auto& [library, shown] : kNames) {
    if (library_name == library)
      return shown;
  }
  return library_name;
}

std::string TrimmedLabel(std::string label) {
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0'))
    label.pop_back();
  return label;
}

std::string JoinPath(const std::string& directory, const char* name) {
  return directory == "/" ? "/" + std::string(name) : directory + "/" + name;
}

bool IsPseudoEntry(const TSK_FS_FILE& file) {
  const TSK_FS_NAME* name = file.name;
  if (name == nullptr || name->name == nullptr)
    return true;
  if (std::strcmp(name->name, ".") == 0 || std::strcmp(name->name, "..") == 0 ||
      name->name[0] == '\0')
    return true;
  if (name->type == TSK_FS_NAME_TYPE_VIRT || name->type == TSK_FS_NAME_TYPE_VIRT_DIR)
    return true;
  if (file.meta != nullptr &&
      (file.meta->type == TSK_FS_META_TYPE_VIRT || file.meta->type == TSK_FS_META_TYPE_VIRT_DIR))
    return true;
  return std::string_view(name->name).ends_with(kLabelEntrySuffix);
}

FileKind KindOf(const TSK_FS_FILE& file) {
  if (file.meta != nullptr) {
    switch (file.meta->type) {
      case TSK_FS_META_TYPE_REG:
        return FileKind::kFile;
      case TSK_FS_META_TYPE_DIR:
        return FileKind::kDirectory;
      case TSK_FS_META_TYPE_LNK:
        return FileKind::kLink;
      default:
        return FileKind::kOther;
    }
  }
  switch (file.name->type) {
    case TSK_FS_NAME_TYPE_REG:
      return FileKind::kFile;
    case TSK_FS_NAME_TYPE_DIR:
      return FileKind::kDirectory;
    case TSK_FS_NAME_TYPE_LNK:
      return FileKind::kLink;
    default:
      return FileKind::kOther;
  }
}

class VolumeWalker {
 public:
  VolumeWalker(const TskFunctions& tsk, const DiskContext& disk, uint64_t start_lba,
               const VolumeWalkRequest& request, ParentChannel& parent)
      : tsk_(tsk), disk_(disk), start_lba_(start_lba), request_(request), parent_(parent) {}

  void Run() {
    TSK_IMG_INFO* image = OpenTskDiskImage(tsk_, disk_, parent_);
    if (image == nullptr) {
      Send(FrameType::kOpenFailed, Text(TakeTskError(tsk_)));
      return;
    }
    const uint64_t offset = start_lba_ * disk_.logical_sector_size;
    fs_ = OpenFileSystem(image, static_cast<TSK_OFF_T>(offset));
    if (fs_ == nullptr) {
      Send(FrameType::kOpenFailed, Text(TakeTskError(tsk_)));
      return;
    }
    VolumeRecord volume;
    volume.start_lba = start_lba_;
    const char* type = tsk_.fs_type_toname(fs_->ftype);
    volume.type = VolumeTypeText(type != nullptr ? type : "unknown");
    volume.label = Label();
    volume.block_size = fs_->block_size;
    PayloadWriter out;
    WriteVolume(out, volume);
    Send(FrameType::kVolume, out.bytes());
    for (const std::string& path : request_.paths)
      WalkFrom(path);
  }

 private:
  // The common families one at a time, then the library's detection of every type: it opens
  // each type it knows to rule out a second match, and YAFFS2's test alone reads megabytes
  // of a volume that is plainly NTFS or ext4.
  TSK_FS_INFO* OpenFileSystem(TSK_IMG_INFO* image, TSK_OFF_T offset) {
    for (const TSK_FS_TYPE_ENUM family :
         {TSK_FS_TYPE_NTFS_DETECT, TSK_FS_TYPE_FAT_DETECT, TSK_FS_TYPE_EXT_DETECT,
          TSK_FS_TYPE_HFS_DETECT, TSK_FS_TYPE_ISO9660_DETECT}) {
      if (TSK_FS_INFO* fs = tsk_.fs_open_img(image, offset, family))
        return fs;
      tsk_.error_reset();
    }
    return tsk_.fs_open_img(image, offset, TSK_FS_TYPE_DETECT);
  }

  static std::string Text(const std::string& text) {
    PayloadWriter out;
    out.Text(text);
    return out.bytes();
  }

  void Send(FrameType type, const std::string& payload) {
    if (!parent_.Send(type, payload))
      _exit(kChildPipeClosed);  // the parent stopped listening
  }

  void Error(const std::string& message) { Send(FrameType::kError, Text(message)); }

  std::string Label() {
    if (TSK_FS_TYPE_ISEXT(fs_->ftype)) {
      char name[16] = {};
      if (tsk_.fs_read(fs_, 1024 + 0x78, name, sizeof name) == sizeof name)
        return TrimmedLabel(std::string(name, strnlen(name, sizeof name)));
      tsk_.error_reset();
      return {};
    }
    if (TSK_FS_TYPE_ISNTFS(fs_->ftype))
      return NtfsLabel();
    if (TSK_FS_TYPE_ISFAT(fs_->ftype))
      return FatLabel();
    return {};
  }

  std::string NtfsLabel() {
    TSK_FS_FILE* volume = tsk_.fs_file_open_meta(fs_, nullptr, 3);  // $Volume
    std::string label;
    if (volume != nullptr) {
      const TSK_FS_ATTR* name =
          tsk_.fs_file_attr_get_type(volume, TSK_FS_ATTR_TYPE_NTFS_VNAME, 0, 0);
      if (name != nullptr) {
        uint8_t bytes[256] = {};
        const ssize_t length = tsk_.fs_attr_read(name, 0, reinterpret_cast<char*>(bytes),
                                                 std::min<TSK_OFF_T>(name->size, sizeof bytes),
                                                 TSK_FS_FILE_READ_FLAG_NONE);
        if (length > 0)
          label = Utf16LeToUtf8(std::span(bytes, static_cast<size_t>(length)));
      }
      tsk_.fs_file_close(volume);
    }
    tsk_.error_reset();
    return label;
  }

  std::string FatLabel() {
    TSK_FS_DIR* root = tsk_.fs_dir_open_meta(fs_, fs_->root_inum);
    std::string label;
    if (root != nullptr) {
      const size_t count = tsk_.fs_dir_getsize(root);
      for (size_t i = 0; i < count && label.empty(); ++i) {
        TSK_FS_FILE* file = tsk_.fs_dir_get(root, i);
        if (file == nullptr)
          continue;
        if (file->name != nullptr && file->name->name != nullptr &&
            !(file->name->flags & TSK_FS_NAME_FLAG_UNALLOC)) {
          const std::string_view name(file->name->name);
          if (name.ends_with(kLabelEntrySuffix))
            label =
                TrimmedLabel(std::string(name.substr(0, name.size() - kLabelEntrySuffix.size())));
        }
        tsk_.fs_file_close(file);
      }
      tsk_.fs_dir_close(root);
    }
    tsk_.error_reset();
    return label;
  }

  static std::string Normalised(const std::string& path) {
    std::string result;
    size_t position = 0;
    while (position < path.size()) {
      const size_t end = std::min(path.find('/', position), path.size());
      if (end > position)
        result += "/" + path.substr(position, end - position);
      position = end + 1;
    }
    return result.empty() ? "/" : result;
  }

  void WalkFrom(const std::string& requested) {
    const std::string path = Normalised(requested);
    TSK_FS_FILE* start = tsk_.fs_file_open(fs_, nullptr, path.c_str());
    if (start == nullptr || start->meta == nullptr) {
      Error(path + ": not found (" + TakeTskError(tsk_) + ")");
      if (start != nullptr)
        tsk_.fs_file_close(start);
      return;
    }
    std::vector<std::pair<TSK_INUM_T, std::string>> pending;
    if (start->meta->type == TSK_FS_META_TYPE_DIR) {
      if (visited_.insert(start->meta->addr).second)
        pending.emplace_back(start->meta->addr, path);
    } else if (path == "/") {
      Error("/: the root's record does not describe a directory (it is damaged)");
    } else {
      Deliver(*start, path, KindOf(*start));
    }
    tsk_.fs_file_close(start);
    while (!pending.empty()) {
      auto [address, directory] = std::move(pending.back());
      pending.pop_back();
      ListDirectory(address, directory, pending);
    }
  }

  // Sends the entries of one directory, live ones first so that a deleted file never takes a
  // live one's name in a copy; queues its subdirectories.
  void ListDirectory(TSK_INUM_T address, const std::string& path,
                     std::vector<std::pair<TSK_INUM_T, std::string>>& pending) {
    TSK_FS_DIR* directory = tsk_.fs_dir_open_meta(fs_, address);
    if (directory == nullptr) {
      Error(path + ": directory not read (" + TakeTskError(tsk_) + ")");
      return;
    }
    tsk_.error_reset();
    std::vector<std::pair<TSK_INUM_T, std::string>> subdirectories;
    const size_t count = tsk_.fs_dir_getsize(directory);
    for (const bool deleted_pass : {false, true}) {
      for (size_t i = 0; i < count; ++i) {
        TSK_FS_FILE* file = tsk_.fs_dir_get(directory, i);
        if (file == nullptr)
          continue;
        AttachDeletedRecord(*file);
        if (!IsPseudoEntry(*file) &&
            static_cast<bool>(file->name->flags & TSK_FS_NAME_FLAG_UNALLOC) == deleted_pass) {
          std::string name = file->name->name;
          if (name.find('/') != std::string::npos) {
            std::replace(name.begin(), name.end(), '/', '_');
            Send(FrameType::kNotice, Text(JoinPath(path, name.c_str()) +
                                          ": the name holds '/', shown with '_' in its place"));
          }
          const std::string child = JoinPath(path, name.c_str());
          const FileKind kind = IsSystemFile(*file, address) ? FileKind::kOther : KindOf(*file);
          Deliver(*file, child, kind);
          if (request_.recursive && kind == FileKind::kDirectory && file->meta != nullptr) {
            const bool record_free = file->meta->flags & TSK_FS_META_FLAG_UNALLOC;
            if (deleted_pass && !record_free) {
              // A deleted name whose record now belongs to another directory: not entered.
            } else if (visited_.insert(file->meta->addr).second) {
              subdirectories.emplace_back(file->meta->addr, child);
            } else if (!deleted_pass) {
              Error(child + ": leads back to a directory already listed; not entered again");
            }
          }
        }
        DetachDeletedRecord(*file);
        tsk_.fs_file_close(file);
      }
    }
    tsk_.fs_dir_close(directory);
    pending.insert(pending.end(), subdirectories.rbegin(), subdirectories.rend());
  }

  // What one walk of a file's blocks finds: the sectors its content lies in and, for a copy,
  // the pieces the parent can copy straight from the disk.
  struct BlockCollector {
    explicit BlockCollector(VolumeWalker* owner) : walker(owner) {}
    VolumeWalker* walker;
    uint64_t size = 0;
    std::vector<SectorRun> runs;
    std::vector<FileExtent> extents;
    uint64_t covered = 0;  // bytes of the file the walk gave, holes included
    bool copyable = true;  // every block is plain data on the disk
  };

  static TSK_WALK_RET_ENUM CollectBlock(TSK_FS_FILE*, TSK_OFF_T file_offset, TSK_DADDR_T address,
                                        char*, size_t length, TSK_FS_BLOCK_FLAG_ENUM flags,
                                        void* context) {
    auto& collector = *static_cast<BlockCollector*>(context);
    if (flags & (TSK_FS_BLOCK_FLAG_RES | TSK_FS_BLOCK_FLAG_COMP))
      collector.copyable = false;
    if (file_offset >= 0 && static_cast<uint64_t>(file_offset) < collector.size)
      collector.covered += std::min<uint64_t>(length, collector.size - file_offset);
    if ((flags & (TSK_FS_BLOCK_FLAG_SPARSE | TSK_FS_BLOCK_FLAG_RES)) || length == 0)
      return TSK_WALK_CONT;
    const VolumeWalker& walker = *collector.walker;
    const uint64_t sector_size = walker.disk_.logical_sector_size;
    const uint64_t byte = address * static_cast<uint64_t>(walker.fs_->block_size);
    const uint64_t first = walker.start_lba_ + byte / sector_size;
    const uint64_t last = walker.start_lba_ + (byte + length - 1) / sector_size;
    std::vector<SectorRun>& runs = collector.runs;
    if (!runs.empty() && runs.back().first + runs.back().count == first)
      runs.back().count += last - first + 1;
    else if (!runs.empty() && first >= runs.back().first &&
             last < runs.back().first + runs.back().count)
      ;  // a block shared by two pieces of the file (the tail of one, the start of the next)
    else
      runs.push_back({first, last - first + 1});
    AddExtent(collector, file_offset, walker.start_lba_ * sector_size + byte, length);
    return TSK_WALK_CONT;
  }

  static void AddExtent(BlockCollector& collector, TSK_OFF_T file_offset, uint64_t disk_byte,
                        uint64_t length) {
    if (!collector.copyable || file_offset < 0 ||
        static_cast<uint64_t>(file_offset) >= collector.size)
      return;
    const auto offset = static_cast<uint64_t>(file_offset);
    length = std::min(length, collector.size - offset);
    std::vector<FileExtent>& extents = collector.extents;
    if (!extents.empty() && extents.back().file_offset + extents.back().length == offset &&
        extents.back().disk_byte + extents.back().length == disk_byte)
      extents.back().length += length;
    else
      extents.push_back({offset, disk_byte, length});
  }

  // The sectors holding the file's content, found without reading it; with `collector.size`
  // set, also the pieces of its content.
  void WalkBlocks(TSK_FS_FILE& file, BlockCollector& collector) {
    if (tsk_.fs_file_walk(&file, TSK_FS_FILE_WALK_FLAG_AONLY, CollectBlock, &collector) != 0) {
      tsk_.error_reset();
      collector.copyable = false;
    }
    // A walk that ended before the file's end leaves the rest to the library's own reads,
    // which say what they could not read.
    if (collector.covered != collector.size)
      collector.copyable = false;
  }

  std::vector<SectorRun> RunsOf(TSK_FS_FILE& file) {
    BlockCollector collector(this);
    WalkBlocks(file, collector);
    return std::move(collector.runs);
  }

  // Whether the file's content is its blocks as they lie, byte for byte: not resident,
  // compressed or encrypted, and no tail the file system reads as zeros (NTFS's initialised
  // size). Such a file's walk gives the parent all it needs to copy it.
  bool StoredAsIs(TSK_FS_FILE& file) {
    const TSK_FS_ATTR* data = tsk_.fs_file_attr_get(&file);
    if (data == nullptr) {
      tsk_.error_reset();
      return false;
    }
    return (data->flags & TSK_FS_ATTR_NONRES) &&
           !(data->flags & (TSK_FS_ATTR_COMP | TSK_FS_ATTR_ENC)) &&
           data->nrd.initsize == data->size && data->size >= 0 && file.meta != nullptr &&
           static_cast<uint64_t>(data->size) ==
               static_cast<uint64_t>(std::max<TSK_OFF_T>(file.meta->size, 0));
  }

  // The entry with its damage: what the ledger now knows unreadable among `runs`.
  FileEntry EntryOf(const TSK_FS_FILE& file, const std::string& path,
                    const std::vector<SectorRun>& runs) const {
    FileEntry entry;
    entry.path = path;
    entry.kind = KindOf(file);
    entry.deleted = file.name->flags & TSK_FS_NAME_FLAG_UNALLOC;
    entry.id = file.meta != nullptr ? file.meta->addr : file.name->meta_addr;
    if (file.meta != nullptr) {
      entry.size = file.meta->size > 0 ? static_cast<uint64_t>(file.meta->size) : 0;
      entry.modified = static_cast<int64_t>(file.meta->mtime);
    }
    for (const SectorRun& run : runs) {
      for (const UnreadableRange& range : disk_.unreadable->RangesIn(run.first, run.count)) {
        if (entry.unreadable.size() < kMaxRunsPerEntry)
          entry.unreadable.push_back(range);
      }
    }
    entry.runs_truncated = runs.size() > kMaxRunsPerEntry;
    entry.runs.assign(runs.begin(), runs.begin() + static_cast<ptrdiff_t>(
                                                       std::min(runs.size(), kMaxRunsPerEntry)));
    return entry;
  }

  // NTFS raises a record's sequence number when it frees it, so the library takes the record
  // of a deleted name for another file's and gives the name no record. The record that is
  // free and one number on is still that file's.
  void AttachDeletedRecord(TSK_FS_FILE& file) {
    if (file.meta != nullptr || file.name == nullptr || !TSK_FS_TYPE_ISNTFS(fs_->ftype) ||
        !(file.name->flags & TSK_FS_NAME_FLAG_UNALLOC) || file.name->meta_addr == 0)
      return;
    TSK_FS_FILE* record = tsk_.fs_file_open_meta(fs_, nullptr, file.name->meta_addr);
    if (record == nullptr) {
      tsk_.error_reset();
      return;
    }
    const TSK_FS_META* meta = record->meta;
    if (meta != nullptr && (meta->flags & TSK_FS_META_FLAG_UNALLOC) &&
        (meta->seq == file.name->meta_seq || meta->seq == file.name->meta_seq + 1)) {
      attached_ = record;
      file.meta = record->meta;
      return;
    }
    tsk_.fs_file_close(record);
  }

  void DetachDeletedRecord(TSK_FS_FILE& file) {
    if (attached_ == nullptr)
      return;
    file.meta = nullptr;
    tsk_.fs_file_close(attached_);
    attached_ = nullptr;
  }

  // The file system's own structures that the library shows as files in the root: NTFS's
  // reserved records ($MFT, $Bitmap, $Extend ...) and exFAT's bitmap and up-case table.
  bool IsSystemFile(const TSK_FS_FILE& file, TSK_INUM_T directory) const {
    if (directory != fs_->root_inum || file.name->name[0] != '$')
      return false;
    if (TSK_FS_TYPE_ISNTFS(fs_->ftype))
      return file.name->meta_addr < kNtfsFirstUserRecord;
    if (fs_->ftype == TSK_FS_TYPE_EXFAT)
      return std::strcmp(file.name->name, "$ALLOC_BITMAP") == 0 ||
             std::strcmp(file.name->name, "$UPCASE_TABLE") == 0;
    return false;
  }

  void Deliver(TSK_FS_FILE& file, const std::string& path, FileKind kind) {
    // A directory's own blocks count too: a damaged one hides what it lists.
    const bool has_content = kind == FileKind::kFile || kind == FileKind::kDirectory;
    const bool copying = request_.copy_content && kind == FileKind::kFile;
    const bool walk_blocks =
        has_content && (request_.with_runs || request_.copy_content || !disk_.unreadable->Empty());
    BlockCollector blocks(this);
    if (copying && file.meta != nullptr && file.meta->size > 0 && StoredAsIs(file))
      blocks.size = static_cast<uint64_t>(file.meta->size);
    else
      blocks.copyable = false;
    if (walk_blocks)
      WalkBlocks(file, blocks);
    FileEntry entry = EntryOf(file, path, blocks.runs);
    entry.kind = kind;
    PayloadWriter out;
    if (!copying) {
      WriteEntry(out, entry);
      Send(FrameType::kEntry, out.bytes());
      return;
    }
    if (entry.deleted) {
      const bool record_free =
          file.meta != nullptr && (file.meta->flags & TSK_FS_META_FLAG_UNALLOC);
      if (!request_.include_deleted || !record_free)
        return;  // not asked for, or its record now describes another file
    }
    WriteEntry(out, entry);
    Send(FrameType::kFileBegin, out.bytes());
    uint64_t missing = 0;
    if (blocks.copyable)
      SendExtents(blocks.extents);  // the parent copies them from the disk itself
    else
      missing = SendContent(file, entry.size);
    PayloadWriter end;
    WriteEntry(end, EntryOf(file, path, blocks.runs));
    end.U64(missing);
    Send(FrameType::kFileEnd, end.bytes());
  }

  void SendExtents(const std::vector<FileExtent>& extents) {
    for (size_t first = 0; first < extents.size(); first += kExtentsPerFrame) {
      const size_t end = std::min(extents.size(), first + kExtentsPerFrame);
      PayloadWriter out;
      WriteExtents(out, std::span(extents).subspan(first, end - first));
      Send(FrameType::kFileExtents, out.bytes());
    }
  }

  // Sends the file's bytes; returns how many could not be read (left out: they stay zeros).
  uint64_t SendContent(TSK_FS_FILE& file, uint64_t size) {
    std::vector<char> buffer(kContentChunk);
    uint64_t missing = 0;
    const uint64_t block = std::max<uint64_t>(fs_->block_size, 512);
    for (uint64_t offset = 0; offset < size; offset += kContentChunk) {
      const size_t length = static_cast<size_t>(std::min<uint64_t>(kContentChunk, size - offset));
      if (ReadPiece(file, offset, buffer.data(), length)) {
        SendData(offset, buffer.data(), length);
        continue;
      }
      // Block by block: only the pieces that fail are left out.
      for (uint64_t piece = offset; piece < offset + length; piece += block) {
        const size_t piece_length =
            static_cast<size_t>(std::min<uint64_t>(block, offset + length - piece));
        if (ReadPiece(file, piece, buffer.data(), piece_length))
          SendData(piece, buffer.data(), piece_length);
        else
          missing += piece_length;
      }
    }
    return missing;
  }

  bool ReadPiece(TSK_FS_FILE& file, uint64_t offset, char* destination, size_t length) {
    const ssize_t read = tsk_.fs_file_read(&file, static_cast<TSK_OFF_T>(offset), destination,
                                           length, TSK_FS_FILE_READ_FLAG_NONE);
    if (read == static_cast<ssize_t>(length))
      return true;
    tsk_.error_reset();
    return false;
  }

  void SendData(uint64_t offset, const char* bytes, size_t length) {
    PayloadWriter out;
    out.U64(offset);
    out.Bytes(std::span(reinterpret_cast<const uint8_t*>(bytes), length));
    Send(FrameType::kFileData, out.bytes());
  }

  const TskFunctions& tsk_;
  const DiskContext& disk_;
  uint64_t start_lba_;
  const VolumeWalkRequest& request_;
  ParentChannel& parent_;
  TSK_FS_INFO* fs_ = nullptr;
  std::unordered_set<TSK_INUM_T> visited_;
  TSK_FS_FILE* attached_ = nullptr;  // a deleted name's record, see AttachDeletedRecord
};

}  // namespace

void WalkVolume(const DiskContext& disk, uint64_t start_lba, const VolumeWalkRequest& request,
                ParentChannel& parent) {
  const LoadedLibrary<TskFunctions>& tsk = Tsk();
  if (!tsk.failure.empty()) {
    PayloadWriter out;
    out.Text("The Sleuth Kit's library could not be loaded: " + tsk.failure);
    parent.Send(FrameType::kOpenFailed, out.bytes());
    parent.Send(FrameType::kDone, {});
    parent.Flush();
    return;
  }
  VolumeWalker(tsk.functions, disk, start_lba, request, parent).Run();
  parent.Send(FrameType::kDone, {});
  parent.Flush();
}

}  // namespace bootlens
