// SPDX-License-Identifier: Apache-2.0
#include "app/qt/window_options.h"

#include <utility>

#include "app/argument_scanner.h"

namespace bootlens {
namespace {

// Turns the window program's arguments into WindowOptions and supplies its help text.
// ParseWindowOptions walks the arguments once with an ArgumentScanner, storing values as it meets
// them and returning at the first error; rules that tie options together wait until the loop is
// done, so the order of options does not matter to them. The result holds either the options and
// an empty error, or no options and a one-line reason. Nothing is printed or opened here. The page
// names stand in this table, in the usage text and in the --page error, which have to be kept in
// step.
constexpr std::pair<const char*, ScreenshotPage> kPageNames[] = {
    {"main", ScreenshotPage::kMain},
    {"mbr", ScreenshotPage::kMbr},
    {"partition-table", ScreenshotPage::kPartitionTable},
    {"pbr", ScreenshotPage::kPartitionBootRecord},
    {"smart", ScreenshotPage::kSmart},
    {"disk-map", ScreenshotPage::kDiskMap},
    {"sectors", ScreenshotPage::kSectors},
    {"search", ScreenshotPage::kSearch},
    {"files", ScreenshotPage::kFiles},
    {"boot", ScreenshotPage::kBoot},
    {"health", ScreenshotPage::kHealth},
    {"about", ScreenshotPage::kAbout},
};

// The match is exact and case-sensitive: "mbr" gives kMbr, while "MBR" and an empty name give
// nullopt.
std::optional<ScreenshotPage> PageNamed(const std::string& name) {
  for (const auto& [text, page] : kPageNames) {
    if (name == text)
      return page;
  }
  return std::nullopt;
}

}  // namespace

// Only returns the text; showing it and choosing the exit status are left to the caller.
std::string WindowUsage() {
  return "Usage: bootlens [--sector-size N] [--mapfile FILE]\n"
         "               [--screenshot FILE [--page NAME] [--partition N] [--sector LBA]\n"
         "                                  [--files-volume LBA]]\n"
         "               [PATH]...\n"
         "Opens the Bootlens window: the first sectors of a disk, below any file system.\n"
         "\n"
         "PATHs (disk image files or block device nodes) become drives 0, 1, 2 ... in that\n"
         "order; without PATHs the drives are the machine's whole disks.\n"
         "\n"
         "  --screenshot FILE  start as usual, write the window as a picture and exit: PNG,\n"
         "                     or BMP, PPM, PGM, XPM by FILE's suffix (works without a\n"
         "                     display: QT_QPA_PLATFORM=offscreen)\n"
         "  --page NAME        with --screenshot: show page main, mbr, partition-table, pbr,\n"
         "                     smart, health (the drive health view, read first), disk-map,\n"
         "                     sectors, search (the search for lost partitions, run first),\n"
         "                     files (the first volume's root, listed first), boot or about\n"
         "  --partition N      with --screenshot: click the button of partition N (1 to 4)\n"
         "  --sector LBA       with --screenshot: show the Sectors page at sector LBA (a\n"
         "                     number, 0x800, 800h, mbr, gpt, backup-gpt, pN, ebrN, p4+2)\n"
         "  --files-volume LBA with --screenshot: show the Files page on the file system that\n"
         "                     starts at LBA (the forms --sector takes: 2048, 0x800, pN)\n"
         "  --mapfile FILE     read the first PATH, an image GNU ddrescue wrote, with its\n"
         "                     mapfile: every sector not rescued is unreadable\n"
         "  --sector-size N    logical sector size of image files, 512 or 4096 (default: what\n"
         "                     the image says of itself, else 512); block devices use their own\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Exit status: 0 when the window was closed or the screenshot written; 1 when no\n"
         "display is available, the screenshot could not be written, or drive 0 could not\n"
         "be opened or read (the screenshot still shows it); 2 for bad usage.\n";
}

// A repeated option overwrites its earlier value, while paths add up in the order given, which
// later decides their drive numbers. For example --page mbr --screenshot a.png disk.img yields
// page kMbr, screenshot "a.png" and the single path "disk.img".
ParsedWindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions options;
  ArgumentScanner scan(args);
  while (scan.Next()) {
    const std::string& arg = scan.Current();
    // Paths are sorted out first, so an argument the scanner takes for a path is not compared with
    // the option names.
    if (scan.IsPath()) {
      options.paths.push_back(arg);
    } else if (arg == "--screenshot") {
      auto file = scan.Value();
      // An empty name is refused too, because an empty screenshot field means the interactive
      // window.
      if (!file || file->empty())
        return {std::nullopt, "--screenshot needs a file name"};
      options.screenshot = *file;
    } else if (arg == "--page") {
      auto name = scan.Value();
      if (!name)
        return {std::nullopt, "--page needs a page name"};
      options.page = PageNamed(*name);
      // An empty name gets this far and ends here as well, quoted as '' in the message.
      if (!options.page) {
        return {std::nullopt,
                "--page takes main, mbr, partition-table, pbr, smart, health, disk-map, sectors, "
                "search, files, boot or about, not '" +
                    *name + "'"};
      }
    } else if (arg == "--mapfile") {
      auto file = scan.Value();
      if (!file || file->empty())
        return {std::nullopt, "--mapfile needs the mapfile GNU ddrescue wrote"};
      options.mapfile = *file;
    } else if (arg == "--sector-size") {
      // The scanner's value is passed on unchecked: a missing one also comes back as an empty
      // bytes field, with the reason in error.
      const SectorSizeArgument size = ParseSectorSizeArgument(scan.Value());
      if (!size.bytes)
        return {std::nullopt, size.error};
      options.sector_size = size.bytes;
    } else if (arg == "--partition") {
      const PartitionArgument partition = ParsePartitionArgument(scan.Value());
      if (!partition.number)
        return {std::nullopt, partition.error};
      options.partition = partition.number;
    } else if (arg == "--sector") {
      // The address is kept as text, since forms such as pN can only be resolved against the map
      // of an opened disk.
      auto address = scan.Value();
      if (!address)
        return {std::nullopt, "--sector needs a sector address"};
      options.sector = *address;
    } else if (arg == "--files-volume") {
      auto address = scan.Value();
      if (!address || address->empty())
        return {std::nullopt, "--files-volume needs the start sector of a file system"};
      options.files_volume = *address;
    } else if (arg == "--help") {
      // Parsing goes on after --help and --version, so a bad argument later in the line still
      // makes the whole parse fail.
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
  }
  // Tested after the loop because --screenshot may follow the options that need it: --page mbr
  // alone fails, --page mbr --screenshot a.png passes.
  if (options.screenshot.empty() &&
      (options.page || options.partition || options.sector || options.files_volume)) {
    return {std::nullopt, "--page, --partition, --sector and --files-volume go with --screenshot"};
  }
  // The mapfile describes the first PATH; without one the drives would be the machine's own disks,
  // to which it does not belong.
  if (options.mapfile && options.paths.empty())
    return {std::nullopt, "--mapfile goes with the PATH of the image GNU ddrescue wrote"};
  return {options, ""};
}

}  // namespace bootlens
