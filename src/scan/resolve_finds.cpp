// SPDX-License-Identifier: Apache-2.0
#include "scan/resolve_finds.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "diskio/blkid_superblock_probe.h"
#include "partitions/partition_entry.h"
#include "scan/scan_options.h"
#include "scan/volume_names.h"
#include "scan/volume_start_check.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

constexpr size_t kMaxDropsListed = 1000;
constexpr size_t kMaxFinds = 4096;

// Evidence weights: a volume's first copy outweighs its backups, and a table that names it
// outweighs both, so that a new file system beats the backups of an old one it overwrote.
constexpr int kFirstCopyWeight = 4;
constexpr int kBackupWeight = 2;
constexpr int kCheckedWeight = 1;
constexpr int kLiveTableWeight = 4;
constexpr int kFoundTableWeight = 3;
constexpr int kPastDiskPenalty = 3;

bool HasBackupCopy(StructureKind kind) {
  return kind == StructureKind::kFatBootSector || kind == StructureKind::kNtfsBootSector ||
         kind == StructureKind::kExfatBootRegion;
}

// A volume as its copies place it, before it is judged against the others.
struct Candidate {
  StructureKind kind = StructureKind::kFatBootSector;
  uint64_t start = 0;
  uint64_t sectors = 0;
  std::vector<size_t> members;  // indices of its structures
  bool first_copy = false;
  bool backup_copy = false;
  std::string check;  // what the FAT/MFT check saw
  int score = 0;
  const TableNamedPartition* named = nullptr;
  const MapPartition* live = nullptr;
};

using CandidateKey = std::tuple<StructureKind, uint64_t, std::array<uint8_t, 16>>;

// The sector a copy would put its volume at if it were the volume's first copy: where a
// search that does not read the copy's own fields would put a partition.
uint64_t NaiveStart(const ScannedStructure& s, uint32_t sector_size) {
  const uint64_t byte = s.at * sector_size + s.offset_in_sector;
  if (s.kind == StructureKind::kExtSuperblock)
    return byte >= 1024 ? (byte - 1024) / sector_size : s.at;
  if (s.kind == StructureKind::kBtrfsSuperblock)
    return byte >= 65536 ? (byte - 65536) / sector_size : s.at;
  // An LVM label says itself which of the volume's first sectors holds it.
  if (s.kind == StructureKind::kLvmLabel)
    return s.start;
  return s.at;
}

bool IsFirstCopy(const ScannedStructure& s, uint64_t start, uint32_t sector_size) {
  if (s.kind == StructureKind::kExtSuperblock || s.kind == StructureKind::kBtrfsSuperblock)
    return s.group == 0;
  return NaiveStart(s, sector_size) == start;
}

std::string CopyText(const ScannedStructure& s, bool first) {
  const std::string at = " at " + std::to_string(s.at);
  switch (s.kind) {
    case StructureKind::kExtSuperblock:
      return first ? "superblock" + at
                   : "backup superblock of group " + std::to_string(s.group) + at;
    case StructureKind::kBtrfsSuperblock:
      return first ? "superblock" + at : "superblock mirror " + std::to_string(s.group) + at;
    case StructureKind::kXfsSuperblock:
      return first ? "superblock" + at : "allocation group superblock" + at;
    case StructureKind::kExfatBootRegion:
      return first ? "boot region" + at + " (checksum good)"
                   : "backup boot region" + at + " (checksum good)";
    case StructureKind::kFatBootSector:
    case StructureKind::kNtfsBootSector:
      return first ? "boot sector" + at : "backup boot sector" + at;
    default:
      return StructureKindText(s.kind) + at;
  }
}

// The type a table gave the partition, as an sfdisk script writes it: "83", "c", a GUID.
std::string ProposedType(uint8_t mbr_type, const std::string& gpt_type) {
  if (!gpt_type.empty()) {
    std::string upper = gpt_type;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return upper;
  }
  if (mbr_type == 0)
    return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  if (mbr_type >= 0x10)
    text += kDigits[mbr_type >> 4];
  return text + kDigits[mbr_type & 0xF];
}

// Whether a live entry is one a volume may live in: an extended partition holds logical ones,
// a protective entry stands for a GPT that may be gone.
bool ListsVolumes(const MapPartition& p) {
  return p.scheme != PartitionScheme::kExtended &&
         !(p.scheme == PartitionScheme::kPrimary && p.mbr_type == kProtectiveMbrType);
}

class Resolver {
 public:
  Resolver(const DiskContext& disk, const std::vector<ScannedStructure>& structures,
           const FoundTables& tables, const DiskMap& live, SuperblockProber* prober, bool deep)
      : disk_(disk),
        structures_(structures),
        live_(live),
        prober_(prober),
        deep_(deep),
        sector_size_(disk.logical_sector_size) {
    // Where two tables name the same start, the one trusted more speaks for it: a table
    // judged a leftover comes last.
    for (const TableNamedPartition& named : tables.partitions)
      by_trust_.push_back(&named);
    std::stable_sort(by_trust_.begin(), by_trust_.end(),
                     [](const TableNamedPartition* a, const TableNamedPartition* b) {
                       return std::tuple(!a->doubt.empty(), a->table) <
                              std::tuple(!b->doubt.empty(), b->table);
                     });
    for (const TableNamedPartition* named : by_trust_)
      named_.try_emplace(named->start, named);
  }

  ResolvedFinds Run() {
    for (size_t i = 0; i < structures_.size(); ++i) {
      if (IsVolumeStructure(structures_[i].kind))
        Place(i);
    }
    for (auto& [key, candidate] : candidates_)
      Score(candidate);
    std::vector<Candidate*> order;
    for (auto& [key, candidate] : candidates_)
      order.push_back(&candidate);
    std::stable_sort(order.begin(), order.end(), [](const Candidate* a, const Candidate* b) {
      return std::tie(b->score, a->start) < std::tie(a->score, b->start);
    });
    std::vector<Candidate*> accepted;
    for (Candidate* c : order) {
      if (const Candidate* over = Overlapping(*c, accepted)) {
        DropCandidate(*c, *over);
        continue;
      }
      if (accepted.size() >= kMaxFinds) {
        Drop(structures_[c->members.front()], c->start, Describe(*c), "more finds than kept");
        continue;
      }
      accepted.push_back(c);
    }
    std::sort(accepted.begin(), accepted.end(),
              [](const Candidate* a, const Candidate* b) { return a->start < b->start; });
    for (size_t i = 0; i < accepted.size(); ++i) {
      const uint64_t next = i + 1 < accepted.size() ? accepted[i + 1]->start : disk_.SectorCount();
      result_.found.push_back(MakeFind(*accepted[i], next));
      if (accepted[i]->named != nullptr || accepted[i]->live != nullptr)
        table_named_volumes_.insert(accepted[i]->start);
      DropBackupsTakenForVolumes(*accepted[i]);
    }
    AddTablePartitionsWithoutVolume();
    std::stable_sort(result_.found.begin(), result_.found.end(),
                     [](const ScanFind& a, const ScanFind& b) { return a.start < b.start; });
    return std::move(result_);
  }

 private:
  bool Admissible(uint64_t start) const {
    if (deep_ || IsDefaultStartPosition(start, sector_size_))
      return true;
    return NamedAt(start) != nullptr;
  }

  const TableNamedPartition* NamedAt(uint64_t start) const {
    const auto it = named_.find(start);
    return it == named_.end() ? nullptr : it->second;
  }

  // Whether a copy identical to `s` lies `distance` sectors from it (negative: before it).
  bool TwinAt(const ScannedStructure& s, int64_t distance) const {
    const uint64_t at = s.at + static_cast<uint64_t>(distance);
    const auto it =
        std::lower_bound(structures_.begin(), structures_.end(), at,
                         [](const ScannedStructure& t, uint64_t lba) { return t.at < lba; });
    for (auto t = it; t != structures_.end() && t->at == at; ++t) {
      if (t->kind == s.kind && t->fingerprint == s.fingerprint && t->id == s.id)
        return true;
    }
    return false;
  }

  // The start this copy stands for: the twin decides when both copies survive; else the
  // check of the FAT or MFT, first as the volume's first copy, then as its backup.
  std::optional<uint64_t> StartOf(const ScannedStructure& s, std::string& check) {
    if (!HasBackupCopy(s.kind) || s.copy_distance == 0 || s.at < s.copy_distance)
      return Admissible(s.start) ? std::optional<uint64_t>(s.start) : std::nullopt;
    const uint64_t as_backup = s.at - s.copy_distance;
    const auto distance = static_cast<int64_t>(s.copy_distance);
    if (TwinAt(s, -distance) && Admissible(as_backup))
      return as_backup;
    if (TwinAt(s, distance) && Admissible(s.start))
      return s.start;
    const bool first_ok = Admissible(s.start);
    const bool backup_ok = Admissible(as_backup);
    if (first_ok && VolumeStartChecks(disk_, s, s.start, check))
      return s.start;
    if (backup_ok && VolumeStartChecks(disk_, s, as_backup, check))
      return as_backup;
    if (first_ok)
      return s.start;
    return backup_ok ? std::optional<uint64_t>(as_backup) : std::nullopt;
  }

  void Place(size_t index) {
    const ScannedStructure& s = structures_[index];
    std::string check;
    std::optional<uint64_t> start = StartOf(s, check);
    if (!start)
      return;
    // XFS copies cannot say which allocation group they head: all copies of one file system
    // join its first one.
    if (s.kind == StructureKind::kXfsSuperblock)
      start = xfs_starts_.try_emplace(s.id, *start).first->second;
    const CandidateKey key{s.kind, *start, s.id};
    Candidate fresh;
    fresh.kind = s.kind;
    fresh.start = *start;
    Candidate& c = candidates_.try_emplace(key, fresh).first->second;
    c.members.push_back(index);
    c.sectors = std::max(c.sectors, s.sectors);
    const bool first = s.kind == StructureKind::kXfsSuperblock
                           ? s.at == c.start
                           : IsFirstCopy(s, *start, sector_size_);
    (first ? c.first_copy : c.backup_copy) = true;
    if (!check.empty() && c.check.empty())
      c.check = check;
  }

  void Score(Candidate& c) {
    c.score = (c.first_copy ? kFirstCopyWeight : 0) + (c.backup_copy ? kBackupWeight : 0) +
              (c.check.empty() ? 0 : kCheckedWeight);
    for (const MapPartition& p : live_.partitions) {
      if (ListsVolumes(p) && p.start == c.start) {
        c.live = &p;
        c.score += kLiveTableWeight;
        break;
      }
    }
    c.named = NamedAt(c.start);
    if (c.named != nullptr)
      c.score += kFoundTableWeight;
    if (c.sectors != 0 &&
        (c.start + c.sectors > disk_.SectorCount() || c.start + c.sectors < c.start))
      c.score -= kPastDiskPenalty;
  }

  // The last sector a candidate claims; a volume that keeps no size claims its first.
  static uint64_t EndOf(const Candidate& c) {
    return c.sectors == 0 ? c.start : c.start + c.sectors - 1;
  }

  static const Candidate* Overlapping(const Candidate& c, const std::vector<Candidate*>& accepted) {
    for (const Candidate* a : accepted) {
      if (c.start <= EndOf(*a) && a->start <= EndOf(c))
        return a;
    }
    return nullptr;
  }

  std::string Describe(const Candidate& c) const {
    return VolumeTypeOf(structures_[c.members.front()]) + " at " + std::to_string(c.start);
  }

  void DropCandidate(const Candidate& c, const Candidate& over) {
    const bool inside = c.start >= over.start && EndOf(c) <= EndOf(over);
    const std::string reason =
        inside ? "lies inside the " + Describe(over) +
                     ": a file-system image stored in it, or a leftover it overwrote"
               : "overlaps the better-evidenced " + Describe(over) + ": stale";
    const ScannedStructure& s = structures_[c.members.front()];
    Drop(s, c.start, StructureKindText(s.kind) + " of a " + VolumeTypeOf(s), reason);
  }

  void Drop(const ScannedStructure& s, uint64_t start, std::string what, std::string reason) {
    if (result_.dropped.size() >= kMaxDropsListed) {
      ++result_.dropped_not_listed;
      return;
    }
    result_.dropped.push_back({s.at, start, std::move(what), std::move(reason)});
  }

  // Backup copies at places where partitions begin: a search that took them for volumes of
  // their own would report a partition at each.
  void DropBackupsTakenForVolumes(const Candidate& c) {
    for (size_t index : c.members) {
      const ScannedStructure& s = structures_[index];
      const uint64_t naive = NaiveStart(s, sector_size_);
      if (naive == c.start || !(deep_ || IsDefaultStartPosition(naive, sector_size_)))
        continue;
      Drop(s, naive, CopyText(s, false),
           "a backup copy of the " + Describe(c) + ", not a volume of its own");
    }
  }

  void AddCopiesEvidence(const Candidate& c, ScanFind& find) const {
    std::vector<std::string> backups;
    for (size_t index : c.members) {
      const ScannedStructure& s = structures_[index];
      const bool first = s.kind == StructureKind::kXfsSuperblock
                             ? s.at == c.start
                             : IsFirstCopy(s, c.start, sector_size_);
      if (first)
        find.evidence.push_back(CopyText(s, true));
      else
        backups.push_back(CopyText(s, false));
    }
    // A large ext4 keeps dozens of backups: the first few say enough.
    constexpr size_t kListed = 4;
    for (size_t i = 0; i < backups.size() && i < kListed; ++i)
      find.evidence.push_back(backups[i]);
    if (backups.size() > kListed)
      find.evidence.push_back(std::to_string(backups.size() - kListed) + " more backups");
    if (!c.first_copy)
      find.evidence.push_back("first copy not found: placed by its backup");
  }

  void Name(const Candidate& c, ScanFind& find) const {
    // The names from the first copy when there is one, else from a backup.
    size_t chosen = c.members.front();
    for (size_t index : c.members) {
      if (IsFirstCopy(structures_[index], c.start, sector_size_)) {
        chosen = index;
        break;
      }
    }
    const ScannedStructure& s = structures_[chosen];
    std::vector<uint8_t> bytes(4096);
    const uint64_t byte = s.at * sector_size_ + s.offset_in_sector;
    const RawReadResult read = disk_.ReadBytes(byte, bytes);
    bytes.resize(read.error_number == 0 ? bytes.size() : 0);
    const VolumeNames names = NameVolume(s, bytes);
    find.type = names.type;
    find.version = names.version;
    find.label = names.label;
    find.uuid = names.uuid;
    if (prober_ == nullptr || !c.first_copy)
      return;
    const SuperblockAnswer answer = prober_->Probe(
        c.start * sector_size_,
        std::min(find.sectors, disk_.SectorCount() - std::min(c.start, disk_.SectorCount())) *
            sector_size_,
        sector_size_);
    if (answer.type.empty())
      return;
    const bool agrees = answer.type == find.type ||
                        (find.type.starts_with("ext") && answer.type.starts_with("ext"));
    if (!agrees) {
      find.evidence.push_back("libblkid names it " + answer.type + " instead");
      return;
    }
    find.evidence.push_back("libblkid names it " + answer.type);
    find.type = answer.type;
    if (!answer.version.empty())
      find.version = answer.version;
    find.label = answer.label;
    if (!answer.uuid.empty())
      find.uuid = answer.uuid;
  }

  void CompareWithLive(ScanFind& find) const {
    for (const MapPartition& p : live_.partitions) {
      if (!ListsVolumes(p) || p.size == 0)
        continue;
      if (find.start > p.End() || p.start > find.End())
        continue;
      const bool exact = p.start == find.start && find.End() <= p.End();
      const TableCover cover = exact ? TableCover::kExact : TableCover::kPartly;
      if (find.in_table == TableCover::kExact)
        break;
      find.in_table = cover;
      find.table_entry = (p.device.empty() ? "" : p.device + ", ") + PartitionSchemeText(p.scheme) +
                         " " + std::to_string(p.number) + ", " + std::to_string(p.start) + "-" +
                         std::to_string(p.End());
      if (exact)
        find.evidence.push_back("entry " + std::to_string(p.number) + " of the live table");
    }
  }

  // Partitions that an intact table found by the search names but that hold no volume the
  // search knows (Microsoft reserved, BIOS boot, a logical whose start was overwritten, a
  // blank one): the table is good evidence on its own, and the proposed table would lose them
  // otherwise. One that meets a find, or whose table lies inside a volume (a disk image stored
  // in it), is left out with the reason.
  void AddTablePartitionsWithoutVolume() {
    size_t volumes = result_.found.size();
    std::set<uint64_t> taken;
    for (const ScanFind& f : result_.found)
      taken.insert(f.start);
    for (const TableNamedPartition* named : by_trust_) {
      if (taken.count(named->start) != 0 || named->sectors == 0 ||
          result_.found.size() >= kMaxFinds)
        continue;
      taken.insert(named->start);
      const std::string what = TableEntryText(*named);
      if (!named->doubt.empty()) {
        DropEntry(*named, what, named->doubt);
        continue;
      }
      ScanFind find;
      find.start = named->start;
      find.sectors = named->sectors;
      const auto holds_table = std::find_if(
          result_.found.begin(), result_.found.begin() + static_cast<std::ptrdiff_t>(volumes),
          [named](const ScanFind& f) {
            return named->table_sector >= f.start && named->table_sector <= f.End();
          });
      if (named->table_sector != 0 && holds_table != result_.found.begin() + volumes) {
        DropEntry(*named, what,
                  "its table lies inside the " + holds_table->type + " at " +
                      std::to_string(holds_table->start) +
                      ": a disk image stored in it, or a leftover it overwrote");
        continue;
      }
      // Volumes wholly inside the partition that no table names are images stored in it or
      // leftovers: the intact table outweighs them. Anything else it meets outweighs it.
      std::vector<size_t> inside;
      const ScanFind* blocker = nullptr;
      for (size_t i = 0; i < result_.found.size() && blocker == nullptr; ++i) {
        const ScanFind& f = result_.found[i];
        if (find.start > f.End() || f.start > find.End())
          continue;
        if (i < volumes && f.start > find.start && f.End() <= find.End() &&
            table_named_volumes_.count(f.start) == 0)
          inside.push_back(i);
        else
          blocker = &f;
      }
      if (blocker != nullptr) {
        DropEntry(*named, what,
                  "overlaps the " +
                      (blocker->type.empty() ? std::string("partition") : blocker->type) + " at " +
                      std::to_string(blocker->start) + ", which the evidence favours");
        continue;
      }
      for (auto i = inside.rbegin(); i != inside.rend(); ++i) {
        const ScanFind& f = result_.found[*i];
        DropFind(f, "lies inside the " + what +
                        ": a file-system image stored in it, or a leftover it overwrote");
        result_.found.erase(result_.found.begin() + static_cast<std::ptrdiff_t>(*i));
        --volumes;
      }
      find.evidence = {named->source, "no file system recognised in it"};
      TakeTableFields(*named, find);
      if (find.start + find.sectors > disk_.SectorCount())
        find.evidence.push_back("named with " + std::to_string(find.sectors) +
                                " sectors, past the end of the disk");
      CompareWithLive(find);
      result_.found.push_back(std::move(find));
    }
  }

  void DropFind(const ScanFind& f, std::string reason) {
    if (result_.dropped.size() >= kMaxDropsListed) {
      ++result_.dropped_not_listed;
      return;
    }
    result_.dropped.push_back({f.start, f.start, f.type + " volume", std::move(reason)});
  }

  static std::string TableEntryText(const TableNamedPartition& named) {
    const std::string type = named.gpt_type.empty() ? Hex(named.mbr_type, 2) + "h" : named.gpt_type;
    return (named.logical ? "logical partition " : "partition ") + std::to_string(named.start) +
           "-" + std::to_string(named.start + named.sectors - 1) + " (" + type + ", " +
           named.source + ")";
  }

  void DropEntry(const TableNamedPartition& named, std::string what, std::string reason) {
    if (result_.dropped.size() >= kMaxDropsListed) {
      ++result_.dropped_not_listed;
      return;
    }
    result_.dropped.push_back(
        {named.table_sector, named.start, std::move(what), std::move(reason)});
  }

  // A table's size is the partition's, also when the volume in it claims more: the proposal
  // recreates the table, and says so when the two disagree.
  static void TakeTableSize(uint64_t table_sectors, ScanFind& find) {
    if (table_sectors == 0)
      return;
    find.table_sectors = table_sectors;
    if (table_sectors < find.sectors)
      find.evidence.push_back("the table makes the partition " + std::to_string(table_sectors) +
                              " sectors, fewer than the volume claims");
  }

  // What the proposal takes from the entry that names a find.
  static void TakeTableFields(const TableNamedPartition& named, ScanFind& find) {
    // A leftover extended boot record names a type, not a place in a chain.
    find.logical = named.logical && named.doubt.empty();
    find.table_sector = named.table_sector;
    find.proposed_name = named.name;
    find.proposed_uuid = ProposedType(0, named.unique_guid);
    find.proposed_attributes = named.attributes;
    find.proposed_type = ProposedType(named.mbr_type, named.gpt_type);
    find.bootable = named.bootable;
  }

  // The sectors from `start` to the next find, or to the end of the disk less the room a
  // backup GPT would need there.
  uint64_t UpToNext(uint64_t start, uint64_t next_start) const {
    const uint64_t gpt_tail = 1 + (16384 + sector_size_ - 1) / sector_size_;
    const uint64_t end = next_start < disk_.SectorCount() ? next_start
                         : disk_.SectorCount() > gpt_tail ? disk_.SectorCount() - gpt_tail
                                                          : disk_.SectorCount();
    return end > start ? end - start : 1;
  }

  ScanFind MakeFind(const Candidate& c, uint64_t next_start) const {
    ScanFind find;
    find.start = c.start;
    find.sectors = c.sectors;
    if (find.sectors == 0) {
      // The volume keeps no size: a table that names it says, else it reaches the next find.
      find.size_known = c.named != nullptr || c.live != nullptr;
      find.sectors = c.named != nullptr  ? c.named->sectors
                     : c.live != nullptr ? c.live->size
                                         : UpToNext(c.start, next_start);
    }
    AddCopiesEvidence(c, find);
    if (!c.check.empty())
      find.evidence.push_back(c.check);
    if (c.named != nullptr) {
      find.evidence.push_back(c.named->source);
      TakeTableFields(*c.named, find);
      if (c.named->doubt.empty())
        TakeTableSize(c.named->sectors, find);
    } else if (c.live != nullptr) {
      TakeTableSize(c.live->size, find);
      find.logical = c.live->scheme == PartitionScheme::kLogical;
      find.table_sector = c.live->table_sector;
      find.proposed_name = c.live->name;
      find.proposed_uuid = ProposedType(0, c.live->guid);
      find.bootable =
          std::find(c.live->flags.begin(), c.live->flags.end(), "active") != c.live->flags.end();
      find.proposed_type = ProposedType(
          c.live->mbr_type, c.live->scheme == PartitionScheme::kGpt ? c.live->type : "");
    }
    if (find.start + find.sectors > disk_.SectorCount())
      find.evidence.push_back("claims " + std::to_string(find.sectors) +
                              " sectors, past the end of the disk");
    Name(c, find);
    CompareWithLive(find);
    return find;
  }

  const DiskContext& disk_;
  const std::vector<ScannedStructure>& structures_;
  const DiskMap& live_;
  SuperblockProber* prober_;
  const bool deep_;
  const uint32_t sector_size_;
  std::vector<const TableNamedPartition*> by_trust_;
  std::set<uint64_t> table_named_volumes_;                // starts of the volumes a table names
  std::map<uint64_t, const TableNamedPartition*> named_;  // the most trusted for each start
  std::map<CandidateKey, Candidate> candidates_;
  std::map<std::array<uint8_t, 16>, uint64_t> xfs_starts_;  // by UUID, the first copy's start
  ResolvedFinds result_;
};

}  // namespace

ResolvedFinds ResolveFinds(const DiskContext& disk, const std::vector<ScannedStructure>& structures,
                           const FoundTables& tables, const DiskMap& live, SuperblockProber* prober,
                           bool deep) {
  return Resolver(disk, structures, tables, live, prober, deep).Run();
}

}  // namespace bootlens
