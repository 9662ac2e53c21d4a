#include "cli/options.h"

#include <charconv>

namespace bootlens {
namespace {

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || text.empty())
    return std::nullopt;
  return value;
}

}  // namespace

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
         "  --list             list the drive numbers with their device or file and size\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Exit status: 0 when sector 0 was read, 1 when it was not or the log file could not\n"
         "be written, 2 for bad usage.\n";
}

ParsedOptions ParseReportOptions(const std::vector<std::string>& args) {
  ReportOptions options;
  bool only_paths = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size())
        return std::nullopt;
      return args[++i];
    };
    if (only_paths || arg.empty() || arg[0] != '-' || arg == "-") {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      only_paths = true;
    } else if (arg == "--drive") {
      auto text = value();
      if (!text)
        return {std::nullopt, "--drive needs a drive number"};
      auto number = ParseInt(*text);
      if (!number || *number < -1 || *number > 255) {
        return {std::nullopt, "--drive takes a drive number from -1 to 255, not '" + *text + "'"};
      }
      options.drive = *number;
    } else if (arg == "--comment") {
      auto text = value();
      if (!text)
        return {std::nullopt, "--comment needs a text"};
      options.comment = *text;
    } else if (arg == "--partition") {
      auto text = value();
      if (!text)
        return {std::nullopt, "--partition needs a partition number"};
      auto number = ParseInt(*text);
      if (!number || *number < 1 || *number > 4) {
        return {std::nullopt, "--partition takes a number from 1 to 4, not '" + *text + "'"};
      }
      options.partition = *number;
      options.partition_given = true;
    } else if (arg == "--boot-record") {
      options.boot_record = true;
    } else if (arg == "--layout") {
      options.layout = true;
    } else if (arg == "--log") {
      options.log = true;
    } else if (arg == "--smart") {
      options.smart = true;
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
  return {options, ""};
}

}  // namespace bootlens
