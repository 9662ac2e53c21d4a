#include "logfile/log_lines.h"

namespace bootlens {
namespace {

// A line break inside a line would break the file's CR LF lines: each run of CR and LF
// becomes one blank.
std::string OneLine(const std::string& text) {
  if (text.find_first_of("\r\n") == std::string::npos)
    return text;
  std::string line;
  line.reserve(text.size());
  bool in_break = false;
  for (const char c : text) {
    const bool is_break = c == '\r' || c == '\n';
    if (!is_break)
      line.push_back(c);
    else if (!in_break)
      line.push_back(' ');
    in_break = is_break;
  }
  return line;
}

void AppendPane(std::vector<std::string>& lines, const TextPane& pane) {
  for (int i = 0; i < pane.Count(); ++i)
    lines.push_back(OneLine(pane.Line(i)));
}

void AddPartitionSection(std::vector<std::string>& lines, const TextPane& pane, int partition) {
  const std::string heading = "Partition " + std::to_string(partition) + " :";
  if (pane.Count() > 0) {
    lines.push_back(heading);
    lines.emplace_back();
    AppendPane(lines, pane);
  } else {
    lines.push_back(heading + "  empty");
  }
  lines.emplace_back();
  lines.emplace_back();
}

}  // namespace

std::vector<std::string> BuildLogLines(const std::string& comment, const LogPanes& panes) {
  std::vector<std::string> lines;
  lines.push_back(OneLine(comment));
  lines.emplace_back();
  lines.emplace_back("Master Boot Record :");
  lines.emplace_back();
  AppendPane(lines, panes.mbr_hex);
  lines.emplace_back();
  lines.emplace_back();
  for (int n = 1; n <= 4; ++n)
    AddPartitionSection(lines, *panes.partitions[n - 1], n);
  lines.emplace_back();
  AppendPane(lines, panes.result1);
  lines.emplace_back();
  AppendPane(lines, panes.result2);
  lines.emplace_back();
  lines.emplace_back();
  AppendPane(lines, panes.messages);
  if (panes.messages.Count() < 3)
    lines.emplace_back("No invalid dependencies detected.");
  return lines;
}

}  // namespace bootlens
