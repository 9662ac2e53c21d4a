// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootlens {

enum class Severity { kInfo, kWarning, kError };

// "info", "warning", "error".
std::string SeverityText(Severity severity);

// One thing the map found wrong or worth a word: a stable code scripts may match, a sentence
// for people, and the sectors it concerns.
struct Finding {
  Severity severity = Severity::kWarning;
  std::string code;
  std::string text;
  std::vector<uint64_t> sectors;
  int error_number = 0;  // the errno behind a finding about a failed read
};

}  // namespace bootlens
