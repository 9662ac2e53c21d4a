// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

#include <sys/stat.h>

#include <string>

#include "app/argument_scanner.h"

namespace bootlens {

// Holds the program's help text and turns the command line into a ReportOptions or a single error
// message. Parsing runs in three stages: a path written as its own word after --files is lifted
// out, a loop stores each option and checks its own value, and then the combinations are checked.
// The first error ends the parse. Sector addresses stay text here, since names such as p4 can be
// resolved only against a disk's map. A new option that prints something needs a branch in the
// loop, a line in the help and an entry in the table of output options.
std::string ReportUsage() {
  // The limits in this text are typed by hand. "1 to 256" for --count, for example, does not
  // follow kMaxSectorCount, so a change there has to be repeated here. Each piece carries its own
  // line end, except where one printed line is split over two pieces.
  return "Usage: bootlens-report [OPTION]... [PATH]...\n"
         "Reads the first sectors of a disk below any file system and prints its analysis.\n"
         "\n"
         "PATHs (disk image files or block device nodes) become drives 0, 1, 2 ... in that\n"
         "order; without PATHs the drives are the machine's whole disks (see --list).\n"
         "\n"
         "  --drive N          analyse drive N (default 0)\n"
         "  --comment TEXT     first line of the report (default empty)\n"
         "  --partition N      analyse primary partition N, 1 to 4 (default 1)\n"
         "  --boot-record      add the boot-record caption and dumps of that partition\n"
         "  --layout           add the partition table as the system reports it (libblkid)\n"
         "                     and as rebuilt from raw sectors, each under its heading\n"
         "  --log              also write the report's lines as a log file (CR LF line ends)\n"
         "                     into the current directory and name it on standard error\n"
         "  --smart            add the S.M.A.R.T. and ATA identify report of the drive\n"
         "  --mapfile FILE     read the first PATH, an image GNU ddrescue wrote, with its\n"
         "                     mapfile: every sector not rescued is unreadable, named as\n"
         "                     'not rescued (ddrescue: bad sector)' and never shown as data\n"
         "  --sector-size N    logical sector size of image files, 512 or 4096 (default: what\n"
         "                     the image says of itself, else 512); block devices use their own\n"
         "  --map              print the disk map: every partition of the MBR, its extended\n"
         "                     chains and the GPT, the file system in each, what is wrong\n"
         "  --boot             print the boot analysis: the code in sector 0 and in every\n"
         "                     partition's boot record, where it leads and whether that\n"
         "                     holds, the EFI system partitions and a verdict\n"
         "  --json             print one JSON document instead of text: the disk map and\n"
         "                     every part asked for (see docs/json-format.md)\n"
         "  --sector LBA       print sector LBA as hexdump -C does (hex and characters),\n"
         "                     then the structure in it field by field with each field's\n"
         "                     check; LBA is decimal, hex (0x800, 800h) or a name: mbr, gpt\n"
         "                     (sector 1), backup-gpt (the last sector), pN (first sector of\n"
         "                     partition N), ebrN (Nth extended boot record), each with +K\n"
         "                     for K sectors further (p4+2)\n"
         "  --count N          with --sector, N sectors from LBA on (1 to 256, default 1)\n"
         "  --health           add the drive's health: the S.M.A.R.T. verdict and attributes,\n"
         "                     the NVMe health log or the SCSI log pages (read only; needs\n"
         "                     root)\n"
         "  --scan             search the whole disk (or --from/--to) for file systems and\n"
         "                     partition tables that no table lists; propose a table for\n"
         "                     them as an sfdisk script (never applied; nothing is written)\n"
         "  --from LBA         first sector to search (default 0), in --sector's forms\n"
         "  --to LBA           last sector to search (default the disk's last), the same\n"
         "  --files WHERE[:PATH]\n"
         "                     list the files of the volume at WHERE (pN, or its first sector\n"
         "                     in --sector's forms) from PATH down (default the root), one\n"
         "                     line each: kind, size, modified (UTC), flags (deleted,\n"
         "                     damaged), path; PATH may also follow WHERE as its own word\n"
         "  --extract WHERE[:PATH]\n"
         "                     copy the files of the volume at WHERE (PATH and below) into\n"
         "                     the directory --to names, keeping the tree and the times;\n"
         "                     nothing there is replaced (a taken name gets a number)\n"
         "  --to DIR           with --extract, the directory to copy into: never on the disk\n"
         "                     being read\n"
         "  --deleted          with --extract, also copy deleted files whose content is still\n"
         "                     in place (FAT, exFAT, NTFS), beside the live ones\n"
         "  --deep             let volumes start at every sector, not only at the 2048-sector,\n"
         "                     63-sector and 4 KiB boundaries partitioning tools use\n"
         "  --list             list the drive numbers with their device or file and size\n"
         "                     (alone: it goes with no option that prints something else)\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Without --sector, --map, --boot, --scan or --files the report prints the main page's "
         "lines\n"
         "(sector 0 in hex, the partition entries, the analysis of partition 1, findings).\n"
         "Options that choose an output combine: each is printed in turn (--sector, --map,\n"
         "--boot, --scan, --files, then the report's lines when --partition, --boot-record,\n"
         "--layout, --log, --smart, --health or --comment asks for them), or all in one JSON\n"
         "document.\n"
         "\n"
         "Exit status: 0 when everything asked for was read; 1 when something was not (sector\n"
         "0, a sector the map or --sector needed, no such drive, the disk went away, the\n"
         "search could not cover its range) or the log file could not be written;\n"
         "2 for bad usage: an unknown option or value, options that do not go together, a\n"
         "--sector, --from or --to that names no sector of the disk.\n"
         "--files and --extract run the file-system library (The Sleuth Kit) in a program of\n"
         "its own (bootlens-files), which reads the disk only through bootlens-report,\n"
         "limited to 512 MiB more memory and 600 s of processor time and stopped\n"
         "after 30 s without a new record; what it found until then is kept. They exit 1\n"
         "when the volume does not open, the listing stops, a directory is not read, or a\n"
         "file could not be copied whole (its unreadable parts are written as zeros and it\n"
         "is named on standard error) or --to's disk is full.\n";
}

namespace {

// --list answers on its own: the options that choose something to print beside it, by name.
std::string OutputOptionBesideList(const ReportOptions& options) {
  // The order decides which option is named when several are given: for "--list --scan --map" the
  // answer is "--map", as it stands earlier in the table. --list itself is not in it, so the
  // --extract check asks for that separately.
  const std::pair<bool, const char*> outputs[] = {
      {options.map, "--map"},
      {options.boot, "--boot"},
      {options.json, "--json"},
      {options.sector.has_value(), "--sector"},
      {options.scan, "--scan"},
      {options.partition_given, "--partition"},
      {options.boot_record, "--boot-record"},
      {options.layout, "--layout"},
      {options.log, "--log"},
      {options.smart, "--smart"},
      {options.health, "--health"},
      {options.comment_given, "--comment"},
      {options.files.has_value(), "--files"},
      {options.extract.has_value(), "--extract"},
  };
  for (const auto& [given, name] : outputs) {
    if (given)
      return name;
  }
  // Empty means no such option was given; both callers test for that.
  return "";
}

// The argument after --files WHERE is the path in the volume when it starts with '/' and is
// no disk of this machine (no such file, or a directory): disk PATHs are files or devices.
std::vector<std::string> TakeFilesPath(const std::vector<std::string>& args,
                                       std::optional<std::string>& volume_path) {
  // Works on a copy, since the caller's arguments are const and one word may have to go.
  std::vector<std::string> rest = args;
  // The bound guarantees that WHERE and one more word follow, so rest[i + 2] exists; "--files p1"
  // at the end of the line is left alone.
  for (size_t i = 0; i + 2 < rest.size(); ++i) {
    // Words after "--" are not searched for --files.
    if (rest[i] == "--")
      break;
    // With a colon, as in "p1:/etc", the path is already part of WHERE, so the next word is not
    // considered for it.
    if (rest[i] != "--files" || rest[i + 1].find(':') != std::string::npos)
      continue;
    const std::string& next = rest[i + 2];
    struct stat status {};
    // In "--files p1 /etc disk.img" /etc is a directory and becomes the path in the volume. In
    // "--files p1 /dev/sda" the word names an existing device, so it stays a disk PATH. A path
    // that does not exist on this machine is also taken as one in the volume.
    if (next.starts_with("/") && (stat(next.c_str(), &status) != 0 || S_ISDIR(status.st_mode))) {
      // Copied before the erase, because `next` refers to the element that is about to be removed.
      volume_path = next;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    // Only the first --files without a colon is looked at, whether or not a path followed it.
    break;
  }
  return rest;
}

}  // namespace

// Splits at the first colon only, so the path may contain more: "p2:/a:b" gives "p2" and "/a:b".
// With "p2" or "p2:" the path keeps its default. WHERE is not checked here and comes out empty for
// ":/a", which the parser refuses beforehand.
VolumeArgument SplitVolumeArgument(const std::string& text) {
  VolumeArgument volume;
  const size_t colon = text.find(':');
  volume.where = text.substr(0, colon);
  if (colon != std::string::npos && colon + 1 < text.size())
    volume.path = text.substr(colon + 1);
  return volume;
}

namespace {}  // namespace

// Returns either options with an empty error or no options with the message to print. Options
// given twice are not refused: the later value replaces the earlier one. --help and --version only
// set a flag, so a wrong option beside them is still an error.
ParsedOptions ParseReportOptions(const std::vector<std::string>& given_args) {
  ReportOptions options;
  // Needed because sector_count alone cannot tell "--count 1" from no --count at all.
  bool count_given = false;
  std::optional<std::string> files_path;
  // Has to run before the scanner, which would otherwise hand the path in the volume to
  // options.paths, to be opened as a disk.
  const std::vector<std::string> args = TakeFilesPath(given_args, files_path);
  ArgumentScanner scan(args);
  while (scan.Next()) {
    const std::string& arg = scan.Current();
    if (scan.IsPath()) {
      options.paths.push_back(arg);
    } else if (arg == "--drive") {
      auto text = scan.Value();
      if (!text)
        return {std::nullopt, "--drive needs a drive number"};
      auto number = ParseInt(*text);
      // Both ends are accepted, so -1 and 255 pass while -2 and 256 do not. Text that is not a
      // number gets the same message.
      if (!number || *number < -1 || *number > 255) {
        return {std::nullopt, "--drive takes a drive number from -1 to 255, not '" + *text + "'"};
      }
      options.drive = *number;
    } else if (arg == "--comment") {
      auto text = scan.Value();
      if (!text)
        return {std::nullopt, "--comment needs a text"};
      options.comment = *text;
      options.comment_given = true;
    } else if (arg == "--partition") {
      const PartitionArgument partition = ParsePartitionArgument(scan.Value());
      if (!partition.number)
        return {std::nullopt, partition.error};
      options.partition = *partition.number;
      options.partition_given = true;
    } else if (arg == "--sector-size") {
      const SectorSizeArgument size = ParseSectorSizeArgument(scan.Value());
      if (!size.bytes)
        return {std::nullopt, size.error};
      options.sector_size = size.bytes;
    } else if (arg == "--mapfile") {
      auto file = scan.Value();
      // An empty name is refused along with a missing one.
      if (!file || file->empty())
        return {std::nullopt, "--mapfile needs the mapfile GNU ddrescue wrote"};
      options.mapfile = *file;
    } else if (arg == "--boot-record") {
      options.boot_record = true;
    } else if (arg == "--layout") {
      options.layout = true;
    } else if (arg == "--log") {
      options.log = true;
    } else if (arg == "--smart") {
      options.smart = true;
    } else if (arg == "--map") {
      options.map = true;
    } else if (arg == "--boot") {
      options.boot = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--health") {
      options.health = true;
    } else if (arg == "--sector") {
      auto text = scan.Value();
      if (!text)
        return {std::nullopt, "--sector needs a sector address"};
      options.sector = *text;
    } else if (arg == "--count") {
      auto text = scan.Value();
      // A missing value and one that is not a number both end as an empty count and share one
      // message, which then quotes '' or the text given.
      const std::optional<int> count = text ? ParseInt(*text) : std::nullopt;
      if (!count || *count < 1 || *count > static_cast<int>(kMaxSectorCount)) {
        return {std::nullopt, "--count takes 1 to " + std::to_string(kMaxSectorCount) +
                                  " sectors, not '" + text.value_or("") + "'"};
      }
      // The range check above makes this cast exact, as a negative number never gets here.
      options.sector_count = static_cast<uint32_t>(*count);
      count_given = true;
    } else if (arg == "--scan") {
      options.scan = true;
    } else if (arg == "--deep") {
      options.deep = true;
    } else if (arg == "--from" || arg == "--to") {
      // Both are stored as text without a look at their meaning. For --to that meaning is still
      // open: a last sector beside --scan, a directory beside --extract, which may come later on
      // the command line.
      const std::optional<std::string> text = scan.Value();
      if (!text || text->empty())
        return {std::nullopt, arg + " needs a sector address"};
      (arg == "--from" ? options.scan_from_text : options.scan_to_text) = text;
    } else if (arg == "--files" || arg == "--extract") {
      const std::optional<std::string> text = scan.Value();
      // A leading colon is refused because the split would leave no volume to look for.
      if (!text || text->empty() || text->front() == ':')
        return {std::nullopt, arg + " needs a volume: pN or its first sector, then :PATH"};
      (arg == "--files" ? options.files : options.extract) = SplitVolumeArgument(*text);
    } else if (arg == "--deleted") {
      options.deleted = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
  }
  if (files_path)
    options.files->path = *files_path;
  // Done after the loop so that --to and --extract may come in either order.
  if (options.extract) {
    // --to names the destination of a copy; the search's range has no place beside it.
    options.extract_to = options.scan_to_text;
    // Without this the later check would take the directory for a search limit: "--extract p1 --to
    // out" would fail with "--from, --to and --deep go with --scan". A --from beside --extract
    // does still fail there.
    options.scan_to_text.reset();
    if (!options.extract_to)
      return {std::nullopt, "--extract needs --to DIR, the directory to copy into"};
    // The table lists --extract too, so it is removed from a copy first; otherwise the option
    // would be reported as clashing with itself.
    ReportOptions others = options;
    others.extract.reset();
    if (const std::string other = OutputOptionBesideList(others); !other.empty())
      return {std::nullopt, "--extract copies files only; it does not go with " + other};
    if (options.list)
      return {std::nullopt, "--extract copies files only; it does not go with --list"};
  }
  // From here on each check names an option that has no effect without another one.
  if (options.deleted && !options.extract)
    return {std::nullopt, "--deleted goes with --extract"};
  if (count_given && !options.sector)
    return {std::nullopt, "--count goes with --sector"};
  // Here scan_to_text can only come from a --to that was not claimed by --extract.
  if ((options.deep || options.scan_from_text || options.scan_to_text) && !options.scan)
    return {std::nullopt, "--from, --to and --deep go with --scan"};
  // The mapfile is applied to drive 0, the first PATH. Without PATHs drive 0 would be one of the
  // machine's own disks.
  if (options.mapfile && options.paths.empty())
    return {std::nullopt, "--mapfile goes with the PATH of the image GNU ddrescue wrote"};
  if (options.list) {
    // PATHs, --drive and --sector-size are not in the table, so they may accompany --list.
    if (const std::string other = OutputOptionBesideList(options); !other.empty())
      return {std::nullopt, "--list prints only the drive list; it does not go with " + other};
  }
  return {options, ""};
}

}  // namespace bootlens
