#include "cli/options.h"

#include <string>

#include "app/argument_scanner.h"

namespace bootlens {

std::string ReportUsage() {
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
         "  --sector-size N    logical sector size of image files, 512 or 4096 (default: what\n"
         "                     the image says of itself, else 512); block devices use their own\n"
         "  --map              print the disk map instead: every partition of the MBR, its\n"
         "                     extended chains and the GPT, the file system in each, and\n"
         "                     what is wrong; asked-for parts follow it\n"
         "  --boot             print the boot analysis instead: the code in sector 0 and in\n"
         "                     every partition's boot record, where it leads and whether\n"
         "                     that holds, the EFI system partitions and a verdict; after\n"
         "                     --map when both are given\n"
         "  --json             print one JSON document instead of text: the disk map and\n"
         "                     the parts asked for (see docs/json-format.md)\n"
         "  --sector LBA       print sector LBA as hexdump -C does, then the structure in\n"
         "                     it field by field with each field's check; LBA is decimal,\n"
         "                     hex (0x800, 800h) or a name: mbr, gpt, backup-gpt, pN (first\n"
         "                     sector of partition N), ebrN (Nth extended boot record),\n"
         "                     each with +K for K sectors further (p4+2)\n"
         "  --count N          with --sector, N sectors from LBA on (1 to 256, default 1)\n"
         "  --health           add the drive's health: the S.M.A.R.T. verdict and attributes,\n"
         "                     the NVMe health log or the SCSI log pages (read only; needs\n"
         "                     root)\n"
         "  --scan             search the whole disk (or --from/--to) for file systems and\n"
         "                     partition tables that no table lists; propose a table for\n"
         "                     them as an sfdisk script (never applied; nothing is written)\n"
         "  --from LBA         first sector to search (default 0)\n"
         "  --to LBA           last sector to search (default the disk's last)\n"
         "  --deep             let volumes start at every sector, not only at the 2048-sector,\n"
         "                     63-sector and 4 KiB boundaries partitioning tools use\n"
         "  --list             list the drive numbers with their device or file and size\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Exit status: 0 when sector 0 was read, 1 when it was not, the log file could not\n"
         "be written or a --sector could not be read, 2 for bad usage. With --scan: 0 when\n"
         "the whole range was searched, 1 when it could not be (no such drive, a range off\n"
         "the disk, the disk went away).\n";
}

namespace {

// The value of --from or --to: a sector number.
std::optional<uint64_t> ParseLba(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 19 ||
      text->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(*text);
}

}  // namespace

ParsedOptions ParseReportOptions(const std::vector<std::string>& args) {
  ReportOptions options;
  bool count_given = false;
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
      if (!number || *number < -1 || *number > 255) {
        return {std::nullopt, "--drive takes a drive number from -1 to 255, not '" + *text + "'"};
      }
      options.drive = *number;
    } else if (arg == "--comment") {
      auto text = scan.Value();
      if (!text)
        return {std::nullopt, "--comment needs a text"};
      options.comment = *text;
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
      const std::optional<int> count = text ? ParseInt(*text) : std::nullopt;
      if (!count || *count < 1 || *count > static_cast<int>(kMaxSectorCount)) {
        return {std::nullopt, "--count takes 1 to " + std::to_string(kMaxSectorCount) +
                                  " sectors, not '" + text.value_or("") + "'"};
      }
      options.sector_count = static_cast<uint32_t>(*count);
      count_given = true;
    } else if (arg == "--scan") {
      options.scan = true;
    } else if (arg == "--deep") {
      options.deep = true;
    } else if (arg == "--from" || arg == "--to") {
      const std::optional<std::string> text = scan.Value();
      const std::optional<uint64_t> lba = ParseLba(text);
      if (!lba)
        return {std::nullopt,
                arg + " takes a sector number (LBA), not '" + text.value_or("") + "'"};
      (arg == "--from" ? options.scan_from : options.scan_to) = lba;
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
  if (count_given && !options.sector)
    return {std::nullopt, "--count goes with --sector"};
  if ((options.deep || options.scan_from || options.scan_to) && !options.scan)
    return {std::nullopt, "--from, --to and --deep go with --scan"};
  return {options, ""};
}

}  // namespace bootlens
