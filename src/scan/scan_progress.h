// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace bootlens {

// How far a search has come.
struct ScanProgress {
  uint64_t done_sectors = 0;
  uint64_t total_sectors = 0;
  double sectors_per_second = 0;
  double seconds_left = 0;

  double Fraction() const {
    return total_sectors == 0 ? 1.0 : static_cast<double>(done_sectors) / total_sectors;
  }
};

// Told of the search's progress after each block, and asked then whether to stop. Called on
// the thread that searches.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void Progress(const ScanProgress& progress) = 0;
  virtual bool Cancelled() const = 0;
};

}  // namespace bootlens
