// SPDX-License-Identifier: Apache-2.0
#include "cli/scan_report.h"

#include <unistd.h>

#include <chrono>
#include <cmath>

#include "cli/read_failure_lines.h"
#include "diskio/drive_catalogue.h"
#include "scan/scan_lines.h"
#include "scan/search_disk.h"
#include "text/terminal_safe_buffer.h"

namespace bootlens {
namespace {

// One line on a terminal, rewritten in place a few times a second.
class TerminalProgress : public ScanObserver {
 public:
  // Searches the selected drive and prints what was found. PrintScanReport gets its result from
  // ScanSelectedDrive, which hands SearchDisk the progress line only if asked to, here when
  // standard error is a terminal. ScanExitStatus then reduces the result to 0 or 1.
  explicit TerminalProgress(std::ostream& err) : err_(err) {}
  // Wipes the progress line if one was drawn. The object lives inside ScanSelectedDrive, so the
  // line is gone before PrintScanReport writes its first result.
  ~TerminalProgress() override {
    if (shown_)
      PutTerminalControl(err_, "\r\033[K");
  }

  void Progress(const ScanProgress& p) override {
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once; later ones are dropped until 200 ms have passed since the last
    // drawing.
    if (shown_ && now - last_ < std::chrono::milliseconds(200))
      return;
    last_ = now;
    shown_ = true;
    // For example, 204800 sectors a second of 512 bytes give 100 MiB/s.
    const double mib_per_second = p.sectors_per_second * sector_size_ / (1 << 20);
    PutTerminalControl(err_, "\r");
    err_ << "Searching: " << static_cast<int>(std::floor(p.Fraction() * 100)) << " %, "
         << static_cast<uint64_t>(mib_per_second) << " MiB/s, " << DurationText(p.seconds_left)
         << " left";
    // Clears to the end of the line, or the tail of a longer earlier text would stay behind a
    // shorter one.
    PutTerminalControl(err_, "\033[K");
  }
  bool Cancelled() const override { return false; }
  void SetSectorSize(uint32_t bytes) { sector_size_ = bytes; }

 private:
  std::ostream& err_;
  uint32_t sector_size_ = 512;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::optional<ScanResult> ScanSelectedDrive(const ReportOptions& options, std::ostream& err,
                                            bool progress) {
  const std::optional<DiskContext> disk = ActiveCatalogue().OpenContext(options.drive);
  if (!disk) {
    ExplainMissingDrive(err, options.drive);
    return std::nullopt;
  }
  ScanOptions scan;
  scan.from = options.scan_from;
  scan.to = options.scan_to;
  scan.deep = options.deep;
  TerminalProgress terminal(err);
  // Without this the rate would assume 512 bytes and show an eighth of the true speed on a disk
  // with 4096-byte sectors.
  terminal.SetSectorSize(disk->logical_sector_size);
  return SearchDisk(*disk, scan, progress ? &terminal : nullptr);
}

int ScanExitStatus(const ScanResult& result) {
  return result.open_error == 0 && result.gone_error == 0 && !result.cancelled ? 0 : 1;
}

int PrintScanReport(const ReportOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<ScanResult> result =
      ScanSelectedDrive(options, err, isatty(STDERR_FILENO) == 1);
  if (!result)
    return 1;
  // With nothing searched, the first note is the whole answer and goes to `err`. An open error
  // after some sectors were scanned still prints the result below and ends in status 1.
  if (result->open_error != 0 && result->scanned_sectors == 0 && !result->notes.empty()) {
    err << "bootlens-report: " << result->location << ": " << result->notes.front() << '\n';
    return 1;
  }
  for (const std::string& line : ScanResultLines(*result))
    out << line << '\n';
  out.flush();
  return ScanExitStatus(*result);
}

}  // namespace bootlens
