// SPDX-License-Identifier: Apache-2.0
#include "logfile/log_lines.h"

#include <algorithm>

namespace bootlens {
namespace {

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

// A line break inside a line would break the file's CR LF lines: each run of CR and LF
// becomes one blank. Lines without one, nearly all, are passed on as they are.
std::string OneLine(std::string text) {
  if (std::none_of(text.begin(), text.end(), IsBreak))
    return text;
  std::string line;
  line.reserve(text.size());
  bool in_break = false;
  for (const char c : text) {
    const bool is_break = IsBreak(c);
    if (!is_break)
      line.push_back(c);
    else if (!in_break)
      line.push_back(' ');
    in_break = is_break;
  }
  return line;
}

void AppendPane(const LogLineSink& emit, const TextPane& pane) {
  for (int i = 0; i < pane.Count(); ++i)
    emit(OneLine(pane.Line(i)));
}

void AddPartitionSection(const LogLineSink& emit, const TextPane& pane, int partition) {
  const std::string heading = "Partition " + std::to_string(partition) + " :";
  if (pane.Count() > 0) {
    emit(std::string(heading));
    emit({});
    AppendPane(emit, pane);
  } else {
    emit(heading + "  empty");
  }
  emit({});
  emit({});
}

}  // namespace

void ForEachLogLine(const std::string& comment, const LogPanes& panes, const LogLineSink& emit) {
  emit(OneLine(comment));
  emit({});
  emit("Master Boot Record :");
  emit({});
  AppendPane(emit, panes.mbr_hex);
  emit({});
  emit({});
  for (int n = 1; n <= 4; ++n)
    AddPartitionSection(emit, *panes.partitions[n - 1], n);
  emit({});
  AppendPane(emit, panes.result1);
  emit({});
  AppendPane(emit, panes.result2);
  emit({});
  emit({});
  AppendPane(emit, panes.messages);
  if (panes.messages.Count() < 3)
    emit("No invalid dependencies detected.");
}

}  // namespace bootlens
