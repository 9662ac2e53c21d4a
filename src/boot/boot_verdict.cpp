// SPDX-License-Identifier: Apache-2.0
#include "boot/boot_verdict.h"

#include <algorithm>
#include <optional>

#include "boot/boot_chain.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Decides whether a disk boots by BIOS or UEFI and puts the reasons into the analysis as verdict
// lines and findings. A Judge lives for one Run: the BIOS step follows sector 0's chain, the UEFI
// step looks at the EFI system partitions, and a third step warns about the remaining boot
// records. The steps share flags for whole paths, an error count and indices into the verdict
// lines, from which the level and the single working path are then derived. JudgeFirmwareEntries
// adds the firmware's boot entries separately and leaves the level as it is.
class Judge {
 public:
  Judge(const DiskMap& map, BootAnalysis& analysis) : map_(map), analysis_(analysis) {}

  // The order matters: JudgeBios sets bios_code_, which the UEFI step reads, and
  // loaded_partition_, which JudgePartitionChains needs to avoid a second finding. Level and
  // JudgeOnlyPath come after the steps whose flags they read.
  void Run() {
    const BootLocation* zero = SectorZero();
    // Without sector 0 the run ends at once, so the EFI system partitions are not judged either
    // and the level stays unknown.
    if (zero == nullptr || zero->read_error != 0) {
      analysis_.verdict.push_back("sector 0 could not be read: nothing can be said of booting");
      Add(Severity::kError, "sector-zero-unread", "sector 0 could not be read", {0});
      analysis_.level = BootVerdictLevel::kUnknown;
      return;
    }
    JudgeBios(*zero);
    JudgeUefi();
    JudgePartitionChains();
    analysis_.level = Level();
    // Has to run before the rotation below, because it looks lines up by index. With the lines
    // BIOS, broken ESP, good ESP and uefi_line_ 2, the rotation gives good ESP, BIOS, broken ESP,
    // after which the stored indices no longer fit.
    JudgeOnlyPath();
    // The line that decides the verdict comes first: the UEFI path's when only it is whole.
    if (uefi_whole_ && !bios_whole_)
      std::rotate(analysis_.verdict.begin(),
                  analysis_.verdict.begin() + static_cast<std::ptrdiff_t>(uefi_line_),
                  analysis_.verdict.begin() + static_cast<std::ptrdiff_t>(uefi_line_ + 1));
  }

 private:
  // Sector 0 is recognised by having no partition; nullptr means that no such location was
  // recorded.
  const BootLocation* SectorZero() const {
    for (const BootLocation& location : analysis_.locations) {
      if (!location.partition)
        return &location;
    }
    return nullptr;
  }

  // An empty optional never equals a number, so the sector 0 location cannot be returned here.
  const BootLocation* LocationOf(uint32_t partition) const {
    for (const BootLocation& location : analysis_.locations) {
      if (location.partition == partition)
        return &location;
    }
    return nullptr;
  }

  // Errors must go through here to be counted, since Level turns a count above zero into kBroken
  // when no path is whole.
  void Add(Severity severity, std::string code, std::string text,
           std::vector<uint64_t> sectors = {}) {
    if (severity == Severity::kError)
      ++errors_;
    analysis_.findings.push_back(
        {severity, std::move(code), std::move(text), std::move(sectors), 0});
  }

  // Ends in one of three ways: no code that runs, unknown code, or known code whose chain is
  // judged. Only the last sets bios_code_, so an empty or unknown sector 0 is never called a
  // broken BIOS path.
  void JudgeBios(const BootLocation& zero) {
    const BootCode& code = zero.code;
    const std::string where = map_.table_kind == TableKind::kBootRecord
                                  ? "in the volume's boot record at sector 0"
                                  : "in sector 0";
    if (code.family == BootFamily::kNone) {
      analysis_.verdict.push_back("BIOS: no boot code " + where);
      return;
    }
    if (code.family == BootFamily::kStub || code.family == BootFamily::kFileSystem) {
      analysis_.verdict.push_back("BIOS: no boot code " + where + " (" + code.name + ")");
      return;
    }
    if (code.family == BootFamily::kUnknown) {
      // This matters only as a fallback: Level looks at it after whole paths and errors.
      unknown_ = true;
      analysis_.verdict.push_back("BIOS: unknown code " + where + " (SHA-256 " + code.sha256 + ")");
      return;
    }
    bios_code_ = true;
    std::string line = "BIOS: " + code.name + " " + where;
    if (zero.chain.empty()) {
      // Code that loads a file from its own file system: nothing more to follow here.
      bios_whole_ = true;
      analysis_.verdict.push_back(line);
      return;
    }
    const BootLink& link = zero.chain.front();
    line += ", " + ChainText(zero);
    // The families that load from a named sector come first; whatever remains with a chain is
    // treated as code that loads a partition's boot record.
    if (code.family == BootFamily::kGrub2 || code.family == BootFamily::kGrubLegacy)
      JudgeGrubChain(zero.chain);
    else if (code.family == BootFamily::kSyslinux)
      JudgeLdlinuxLink(link);
    else
      JudgeLoadedPartition(link, code);
    // Taken before the push, so it is the index of the line about to be added.
    bios_line_ = analysis_.verdict.size();
    analysis_.verdict.push_back(line);
    // This check adds warnings only and so cannot change whether the BIOS path is whole.
    if (code.family == BootFamily::kGrub2 && OnGptDisk(map_))
      JudgeBiosBootPartition(link);
  }

  // Every link of a location's chain, and of the boot record a link loads, to the last one:
  // "loads the active partition 1 (...): SYSLINUX boot record (ldlinux), then ldlinux.sys at
  // sector 2345 present (SYSLINUX 6.04)".
  std::string ChainText(const BootLocation& location) const {
    std::string text;
    for (const BootLink& link : location.chain) {
      text += (text.empty() ? "" : ", then ") + link.text;
      // Only a partition link that holds and has a number is followed; any other link contributes
      // just its own text.
      const BootLocation* target =
          link.kind == BootLinkKind::kPartition && link.holds && link.partition
              ? LocationOf(*link.partition)
              : nullptr;
      // A boot record loads no further boot record, so one level is the whole chain.
      if (target != nullptr && target != &location)
        for (const BootLink& next : target->chain)
          text += ", then " + next.text;
    }
    return text;
  }

  // The first link that stops, of a chain and the boot record it loads; nullptr when whole.
  const BootLink* FirstBroken(const std::vector<BootLink>& chain) const {
    // The result points into the chain passed in, so it is valid only while that chain is
    // unchanged. An empty chain has no broken link and counts as whole.
    const auto broken =
        std::find_if(chain.begin(), chain.end(), [](const BootLink& l) { return !l.holds; });
    return broken == chain.end() ? nullptr : &*broken;
  }

  // The first link is judged before the second is looked at, because JudgeGrubLink may set
  // bios_whole_ and a missing table has to take that back.
  void JudgeGrubChain(const std::vector<BootLink>& chain) {
    JudgeGrubLink(chain.front());
    if (chain.size() < 2 || chain[1].kind != BootLinkKind::kTableGone)
      return;
    // The core image may well load, but without the partition table the path stops after it.
    bios_whole_ = false;
    // The backup header GRUB passes over still holds the table.
    const std::string repair =
        map_.gpt && map_.gpt->backup.header
            ? "rebuild the header at sector 1 from the backup one: gdisk's recovery menu (r), "
              "then b and w"
            : "restore the partition table from a backup, or recreate it with the partitions' "
              "former starts and sizes, which bootlens-report --scan searches for";
    Add(Severity::kError, "grub-table-gone",
        chain[1].text + " (" + repair +
            "; reinstalling GRUB does not help while the table is gone)",
        {chain[1].sector.value_or(0)});
  }

  // SYSLINUX's boot record in sector 0 of a disk without a table.
  void JudgeLdlinuxLink(const BootLink& link) {
    // A link that does not hold leaves bios_whole_ at its initial false, so only the finding is
    // needed.
    if (link.holds) {
      bios_whole_ = true;
      return;
    }
    Add(Severity::kError, link.read_error != 0 ? "ldlinux-unread" : "ldlinux-missing",
        "SYSLINUX's boot record leads nowhere: " + link.text, {link.sector.value_or(0)});
  }

  // A failed read is told apart from a sector that was read but holds no GRUB code, because only
  // the latter calls for reinstalling the boot loader.
  void JudgeGrubLink(const BootLink& link) {
    const uint64_t sector = link.sector.value_or(0);
    if (link.holds) {
      bios_whole_ = true;
    } else if (link.read_error != 0) {
      Add(Severity::kError, "core-image-unread", "GRUB's " + link.text, {sector});
    } else {
      Add(Severity::kError, "core-image-missing",
          "GRUB's core image sector " + Dec(sector) +
              " holds no GRUB code (reinstall the boot loader)",
          {sector});
    }
  }

  // At most one of the two warnings is given: a core image can lie outside the BIOS boot partition
  // only if there is one.
  void JudgeBiosBootPartition(const BootLink& link) {
    const bool has_bios_boot =
        std::any_of(map_.partitions.begin(), map_.partitions.end(),
                    [](const MapPartition& p) { return p.type == kBiosBootType; });
    if (!has_bios_boot) {
      Add(Severity::kWarning, "no-bios-boot-partition",
          "GPT disk with BIOS boot code but no BIOS boot partition: GRUB's core image has no "
          "safe place (a partitioning tool can add one of 1 MiB, then reinstall the boot "
          "loader)");
      return;
    }
    // A core image that was not found already has its error from JudgeGrubLink, so its position is
    // not judged.
    if (link.holds && !link.in_bios_boot_partition) {
      Add(Severity::kWarning, "core-image-outside-bios-boot",
          "GRUB's core image at sector " + Dec(link.sector.value_or(0)) +
              " lies outside the BIOS boot partition, where a partitioning tool may overwrite it",
          {link.sector.value_or(0)});
    }
  }

  // A link that holds means only that the boot record was reached; that record's own chain still
  // decides. If the MBR loads partition 1 and its ldlinux.sys link is broken, the path is not
  // whole and partition 1 is remembered.
  void JudgeLoadedPartition(const BootLink& link, const BootCode& code) {
    if (link.holds) {
      // The loaded boot record's own chain decides the rest.
      const BootLocation* target = link.partition ? LocationOf(*link.partition) : nullptr;
      // A boot record with no location or with an empty chain has nothing that stops, so it counts
      // as whole.
      const BootLink* broken = target != nullptr ? FirstBroken(target->chain) : nullptr;
      bios_whole_ = broken == nullptr;
      if (broken != nullptr) {
        // JudgePartitionChains skips this partition, so the same break is not reported again as a
        // warning.
        loaded_partition_ = target->partition;
        Add(Severity::kError, "loaded-chain-broken",
            "the MBR code loads partition " + Dec(*link.partition) + ", whose " +
                target->code.name + " stops: " + broken->text,
            {broken->sector.value_or(target->sector)});
      }
      return;
    }
    const uint64_t sector = link.sector.value_or(0);
    // Tested before the kinds, so that a failed read is not reported as a boot record without
    // code.
    if (link.read_error != 0) {
      Add(Severity::kError, "loaded-boot-record-unread", "the MBR code " + link.text, {sector});
    } else if (link.kind == BootLinkKind::kNoActive) {
      // No single sector is at fault when the boot flags are wrong, so this finding and the next
      // carry none.
      Add(Severity::kError, "no-active-partition",
          "the MBR code (" + code.name + ") " + link.text +
              " (a partitioning tool can set the boot flag)");
    } else if (link.kind == BootLinkKind::kSeveralActive) {
      Add(Severity::kError, "several-active-partitions",
          "the MBR code (" + code.name + ") " + link.text +
              ": it stops with an error (a partitioning tool can clear all boot flags but one)");
    } else if (link.kind == BootLinkKind::kPartition) {
      Add(Severity::kError, "loaded-partition-no-code",
          "the MBR code loads partition " + Dec(*link.partition) +
              ", whose boot record holds no boot code (install a boot loader there, or mark "
              "another partition active)",
          {sector});
    } else {
      Add(Severity::kError, "mbr-target-missing", "the MBR code " + link.text);
    }
  }

  void JudgeUefi() {
    // JudgeEsps adds exactly one verdict line per partition, so this is the index of the first
    // one's line. When several are broken, that first line is quoted as the reason.
    const size_t first_line = analysis_.verdict.size();
    JudgeEsps();
    // EFI system partitions, none of them with a loader firmware can start.
    if (!analysis_.esps.empty() && !uefi_whole_)
      uefi_broken_line_ = first_line;
  }

  // Each partition passes through the tests from file system to FAT to loaders and stops at the
  // first that fails. One good partition makes the UEFI path whole, whatever the others hold.
  void JudgeEsps() {
    if (analysis_.esps.empty()) {
      analysis_.verdict.push_back("UEFI: no EFI system partition");
      // Known BIOS code makes the missing partition unremarkable. Unknown code does not set
      // bios_code_, so it still draws this warning.
      if (OnGptDisk(map_) && !bios_code_)
        Add(Severity::kWarning, "no-esp",
            "no EFI system partition: UEFI firmware finds no loader on this disk (a "
            "partitioning tool can add one, formatted FAT32)");
      return;
    }
    for (const EspReport& esp : analysis_.esps) {
      const std::string name = "EFI system partition " + Dec(esp.partition);
      if (esp.filesystem != "vfat") {
        Add(Severity::kError, "esp-not-fat",
            "the " + name + " is not FAT (" +
                (esp.filesystem.empty() ? std::string("no file system found")
                                        : "it holds " + esp.filesystem) +
                "): firmware cannot read it (format it FAT32 and reinstall the boot loader)",
            {esp.start});
        analysis_.verdict.push_back("UEFI: " + name + " is not FAT");
        continue;
      }
      if (esp.fat_bits == 0) {
        Add(Severity::kError, "esp-fat-unusable",
            "the " + name + "'s FAT cannot be read: " + esp.error, {esp.start});
        analysis_.verdict.push_back("UEFI: " + name + " has a FAT that cannot be read");
        continue;
      }
      // Not fatal: loaders that were found despite the error are still judged below.
      if (!esp.error.empty())
        Add(Severity::kWarning, "esp-directory-unread", "the " + name + ": " + esp.error,
            {esp.start});
      const std::string fat = " (FAT" + Dec(static_cast<uint64_t>(esp.fat_bits)) + ")";
      // Collects only the paths of EFI applications. A partition whose single file does not start
      // with MZ therefore gets both the warning for that file and the error for having no loader.
      std::string loaders;
      for (const EspLoader& loader : esp.loaders) {
        if (loader.pe_image)
          loaders += (loaders.empty() ? "" : ", ") + loader.path;
        else
          Add(Severity::kWarning, "esp-loader-not-pe",
              loader.path + " on the " + name +
                  " is not an EFI application (it does not start with MZ)",
              {esp.start});
      }
      if (loaders.empty()) {
        Add(Severity::kError, "esp-no-loader",
            "the " + name + " holds no loader under \\EFI\\ (reinstall the boot loader)",
            {esp.start});
        analysis_.verdict.push_back("UEFI: " + name + fat + " holds no loader");
        continue;
      }
      // Keeps the first good partition's line, which Run may move to the top; later good ones do
      // not replace it.
      if (!uefi_whole_)
        uefi_line_ = analysis_.verdict.size();
      uefi_whole_ = true;
      analysis_.verdict.push_back("UEFI: " + name + fat + ": " + loaders);
      // A fallback file that is not an EFI application does not count as one.
      if (std::none_of(esp.loaders.begin(), esp.loaders.end(),
                       [](const EspLoader& loader) { return loader.fallback && loader.pe_image; }))
        Add(Severity::kInfo, "esp-no-fallback",
            "the " + name +
                " has no fallback loader \\EFI\\BOOT\\BOOTX64.EFI: firmware starts it only "
                "through a boot entry of its own (a boot loader installer's removable-media "
                "option puts one there)",
            {esp.start});
    }
  }

  // Boot records that hold loaders whose own chain is broken, whether or not sector 0 leads
  // to them: a boot manager or a chain-loader may.
  void JudgePartitionChains() {
    // Everything added in this step is a warning, so it cannot turn the level into kBroken.
    for (const BootLocation& location : analysis_.locations) {
      // Sector 0 is skipped because JudgeBios has already followed its chain.
      if (!location.partition)
        continue;
      if (location.read_error != 0) {
        Add(Severity::kWarning, "boot-record-unread", location.read_error_text, {location.sector});
        continue;
      }
      // The boot record sector 0 loads has its error already.
      if (location.partition == loaded_partition_)
        continue;
      for (const BootLink& link : location.chain) {
        if (!link.holds)
          Add(Severity::kWarning, "partition-chain-broken",
              location.place + " (" + location.code.name + "): " + link.text,
              {link.sector.value_or(location.sector)});
      }
    }
    // Files that load today but that the next write to their volume may overwrite.
    for (const BootLocation& location : analysis_.locations) {
      // Sector 0 is included this time, since its chain may also name a deleted file.
      for (const BootLink& link : location.chain) {
        if (link.holds && link.deleted)
          Add(Severity::kWarning, "loader-file-deleted",
              location.place + ": " + link.text +
                  " (reinstall SYSLINUX with syslinux --install before anything is written to "
                  "that file system)",
              {link.sector.value_or(location.sector)});
      }
    }
    for (const HybridEntry& entry : analysis_.hybrid) {
      if (!entry.agrees)
        Add(Severity::kWarning, "hybrid-mismatch", entry.text, {entry.start});
    }
  }

  // One path whole beside one whose code stops: the verdict names the path it boots on and
  // why the other does not.
  void JudgeOnlyPath() {
    // Known code is required, not just a path that is not whole: an empty sector 0 beside a good
    // EFI system partition leaves only_path at kNeither, and the verdict is plain "boots".
    const bool bios_broken = bios_code_ && !bios_whole_;
    if (uefi_whole_ && bios_broken) {
      analysis_.only_path = OnlyBootPath::kUefi;
      analysis_.broken_path_reason = analysis_.verdict[bios_line_];
    } else if (bios_whole_ && uefi_broken_line_) {
      // Needs EFI system partitions that all failed. A disk without one has no broken UEFI path,
      // so uefi_broken_line_ is unset and the verdict does not say "BIOS only".
      analysis_.only_path = OnlyBootPath::kBios;
      analysis_.broken_path_reason = analysis_.verdict[*uefi_broken_line_];
    }
  }

  // A whole path outweighs errors: a broken GRUB chain beside a good EFI system partition still
  // gives kBoots. Errors in turn outweigh unknown code, so unknown code beside an unusable EFI
  // system partition gives kBroken.
  BootVerdictLevel Level() const {
    if (bios_whole_ || uefi_whole_)
      return BootVerdictLevel::kBoots;
    if (errors_ > 0)
      return BootVerdictLevel::kBroken;
    if (unknown_)
      return BootVerdictLevel::kUnknown;
    return BootVerdictLevel::kNoBoot;
  }

  // Both are references, so the map and the analysis must outlive the Judge.
  const DiskMap& map_;
  BootAnalysis& analysis_;
  int errors_ = 0;
  bool unknown_ = false;
  // Set for known code that runs, whether or not its chain holds.
  bool bios_code_ = false;
  bool bios_whole_ = false;
  bool uefi_whole_ = false;
  // An index into the verdict lines that means something only while uefi_whole_ is true.
  size_t uefi_line_ = 0;
  // Set only when sector 0's code has a chain, which is the only case in which known code can end
  // up broken.
  size_t bios_line_ = 0;
  std::optional<size_t> uefi_broken_line_;
  std::optional<uint32_t> loaded_partition_;  // the partition sector 0 loads, when its chain stops
};

}  // namespace

std::string BootVerdictLevelText(BootVerdictLevel level) {
  switch (level) {
    case BootVerdictLevel::kBoots:
      return "boots";
    case BootVerdictLevel::kBroken:
      return "broken";
    case BootVerdictLevel::kNoBoot:
      return "no-boot";
    case BootVerdictLevel::kUnknown:
      break;
  }
  return "unknown";
}

// Empty for kNeither, so callers have to test for that case themselves if they want something else
// shown.
std::string OnlyBootPathText(OnlyBootPath path) {
  switch (path) {
    case OnlyBootPath::kBios:
      return "bios";
    case OnlyBootPath::kUefi:
      return "uefi";
    case OnlyBootPath::kNeither:
      break;
  }
  return {};
}

// A single working path says more than the level, so it takes precedence over it.
std::string BootVerdictHeadline(const BootAnalysis& analysis) {
  switch (analysis.only_path) {
    case OnlyBootPath::kBios:
      return "boots on BIOS only";
    case OnlyBootPath::kUefi:
      return "boots on UEFI only";
    case OnlyBootPath::kNeither:
      break;
  }
  return BootVerdictLevelText(analysis.level);
}

// Adds the broken path's verdict line as the reason, for example "boots on UEFI only: BIOS: GRUB 2
// boot.img in sector 0, ...".
std::string BootVerdictText(const BootAnalysis& analysis) {
  const std::string headline = BootVerdictHeadline(analysis);
  if (analysis.only_path == OnlyBootPath::kNeither)
    return headline;
  return headline + ": " + analysis.broken_path_reason;
}

// The locations, EFI system partitions and hybrid entries must be in the analysis beforehand.
// Lines and findings are appended, so a second call on the same analysis would repeat them.
void JudgeBoot(const DiskMap& map, BootAnalysis& analysis) {
  Judge(map, analysis).Run();
}

// Takes the entries by value and moves them into the analysis at the end. A missing file becomes
// an error finding here, but neither level nor only_path is worked out again.
void JudgeFirmwareEntries(FirmwareEntries entries, BootAnalysis& analysis) {
  auto add = [&analysis](Severity severity, std::string code, std::string text) {
    analysis.findings.push_back({severity, std::move(code), std::move(text), {}, 0});
  };
  for (const FirmwareEntry& entry : entries.entries) {
    if (!entry.option) {
      // An entry that could not be decoded is worth a warning only if BootOrder refers to it.
      if (entry.order_position)
        add(Severity::kWarning, "firmware-entry-missing",
            "the firmware's BootOrder names " + entry.error);
      continue;
    }
    const EfiLoadOption& option = *entry.option;
    const std::string name = "the firmware's entry " + entry.name + " (" + option.description + ")";
    // Entries without a hard drive partition cannot be matched to a disk, so they get no verdict
    // line.
    if (!option.hard_drive)
      continue;
    if (entry.disk.empty()) {
      add(Severity::kWarning, "firmware-entry-no-disk",
          name + " points to a partition that is not on any disk (" + option.hard_drive->signature +
              "): a boot manager such as efibootmgr can remove it");
      continue;
    }
    // Entries for other disks are still kept in analysis.firmware. The match is by plain
    // comparison, so both sides must name the disk in the same way.
    if (entry.disk != analysis.location)
      continue;
    std::string line =
        "UEFI firmware: " + entry.name + " (" + option.description + ")" +
        (entry.order_position
             ? ", " + Dec(static_cast<uint64_t>(*entry.order_position + 1)) + ". in BootOrder"
             : std::string(", not in BootOrder")) +
        ", loads " + option.file_path + " from partition " + Dec(entry.partition.value_or(0));
    // An unset optional equals neither false nor true, so when presence is unknown the line ends
    // without a word on it.
    if (entry.file_present == false) {
      line += ": missing";
      add(Severity::kError, "firmware-entry-file-missing",
          name + " loads " + option.file_path + " from partition " +
              Dec(entry.partition.value_or(0)) +
              ", where that file is missing (reinstall the boot loader)");
    } else if (entry.file_present == true) {
      line += ": present";
    }
    analysis.verdict.push_back(std::move(line));
  }
  // Moved last, because the loop above works on references into these entries.
  analysis.firmware = std::move(entries);
}

}  // namespace bootlens
