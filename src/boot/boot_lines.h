// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "boot/boot_analysis.h"

namespace bootlens {

// The boot analysis as text: the verdict on top, then each location with its code and chain,
// the hybrid MBR's entries and the findings.
std::vector<std::string> BootAnalysisLines(const BootAnalysis& analysis);

// "sector 0: GRUB 2 boot.img" and, for unknown code, its SHA-256: one location's heading.
std::string BootLocationLine(const BootLocation& location);

}  // namespace bootlens
