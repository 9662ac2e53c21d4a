#include "cli/report.h"

#include <string>

#include "app/main_form.h"
#include "app/memory_view.h"
#include "diskio/drive_catalogue.h"
#include "diskio/system_error.h"
#include "logfile/log_lines.h"

namespace bootlens {
namespace {

// Message boxes become lines on standard error; carriage returns break lines there too.
std::string MessageLines(std::string text) {
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos;)
    text.erase(pos, 1);
  for (char& c : text) {
    if (c == '\r')
      c = '\n';
  }
  return text;
}

void PrintPane(std::ostream& out, const TextPane& pane) {
  for (int i = 0; i < pane.Count(); ++i)
    out << pane.Line(i) << '\n';
}

std::vector<std::string> ReportLogLines(MemoryView& view, const std::string& comment) {
  const LogPanes panes{view.Pane(PaneId::kMBRhex),
                       {&view.Pane(PaneId::kPart1), &view.Pane(PaneId::kPart2),
                        &view.Pane(PaneId::kPart3), &view.Pane(PaneId::kPart4)},
                       view.Pane(PaneId::kResult1),
                       view.Pane(PaneId::kResult2),
                       view.Pane(PaneId::kMessages)};
  return BuildLogLines(comment, panes);
}

}  // namespace

void PrintDriveList(std::ostream& out) {
  const DriveCatalogue& catalogue = ActiveCatalogue();
  for (int n = 0; n < catalogue.Count(); ++n) {
    const auto drive = catalogue.Find(n);
    const SizeResult size = drive->QuerySize();
    out << n << '\t' << drive->Location() << '\t';
    if (size.error_number == 0) {
      out << size.bytes << " bytes";
    } else {
      out << "size unknown: " << SystemErrorText(SystemErrorFromErrno(size.error_number));
    }
    out << '\n';
  }
}

int RunReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  MemoryView view([&err](const std::string& text) { err << MessageLines(text) << '\n'; });
  view.SetDriveNumber(options.drive);
  view.SetComment(options.comment);

  MainForm form(view);
  form.FormCreate();
  const bool sector_zero_read = view.Pane(PaneId::kMBRhex).Count() > 0;
  if (options.partition_given)
    form.AnalyzePartitionsClick(PartitionButton(options.partition));

  for (const auto& line : ReportLogLines(view, view.Comment()))
    out << line << '\n';

  if (options.boot_record) {
    out << view.LabelText(LabelId::kBootRecordTitle) << '\n';
    PrintPane(out, view.Pane(PaneId::kPBRhex));
    PrintPane(out, view.Pane(PaneId::kPBRascii));
  }
  out.flush();
  return sector_zero_read ? 0 : 1;
}

}  // namespace bootlens
