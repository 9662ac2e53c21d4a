// SPDX-License-Identifier: Apache-2.0
#include "app/boot_screen.h"

#include <algorithm>
#include <cctype>

#include "app/health_view_model.h"
#include "boot/boot_lines.h"
#include "diskmap/disk_map_lines.h"

namespace bootlens {

// Turns the boot analysis of one drive into the caption, colour and text lines to display.
// BuildBootScreen takes the caption from the verdict, copies the report's lines up to the findings
// and lists the findings separately. Without an analysis it returns early with only a caption and
// a colour. Both paths get their colour from BootVerdictColour, which borrows those of the health
// verdicts.
Colour BootVerdictColour(BootVerdictLevel level) {
  switch (level) {
    case BootVerdictLevel::kBoots:
      return VerdictColour(HealthVerdict::kPassed);
    case BootVerdictLevel::kBroken:
      return VerdictColour(HealthVerdict::kFailed);
    case BootVerdictLevel::kNoBoot:
    case BootVerdictLevel::kUnknown:
      break;
  }
  return VerdictColour(HealthVerdict::kUnknown);
}

BootScreen BuildBootScreen(const std::optional<DriveBoot>& boot, int drive_number) {
  BootScreen screen;
  if (!boot) {
    screen.caption = "No drive " + std::to_string(drive_number) + ".";
    screen.colour = BootVerdictColour(BootVerdictLevel::kUnknown);
    return screen;
  }
  const BootAnalysis& analysis = boot->analysis;
  std::string level = BootVerdictHeadline(analysis);
  // The lambda takes an unsigned char because std::toupper is undefined for the negative values a
  // plain char can hold.
  std::transform(level.begin(), level.end(), level.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  screen.caption = level;
  if (!analysis.verdict.empty())
    screen.caption += " - " + analysis.verdict.front();
  screen.colour = BootVerdictColour(analysis.level);
  // The text report's lines from the verdict down to the findings, which get their own pane.
  for (std::string& line : BootAnalysisLines(analysis)) {
    if (line == "Findings:")
      break;
    screen.lines.push_back(std::move(line));
  }
  // Blank lines that stood before the findings heading would otherwise end the pane; blank lines
  // further up stay.
  while (!screen.lines.empty() && screen.lines.back().empty())
    screen.lines.pop_back();
  for (const Finding& finding : analysis.findings)
    screen.findings.push_back(FindingLine(finding));
  if (screen.findings.empty())
    screen.findings.push_back("none");
  return screen;
}

}  // namespace bootlens
