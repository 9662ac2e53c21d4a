// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diskio/disk_context.h"
#include "scan/scan_options.h"
#include "scan/scan_progress.h"
#include "scan/scan_result.h"

namespace bootlens {

// The window's search of one disk: it runs on a thread of its own so that the window stays
// responsive, and the window asks it for progress and, once, for the result. Destroying it
// cancels a search that still runs and waits for it to stop.
class DiskSearch {
 public:
  DiskSearch();
  ~DiskSearch();
  DiskSearch(const DiskSearch&) = delete;
  DiskSearch& operator=(const DiskSearch&) = delete;

  // Starts a search of `disk`; false while one still runs.
  bool Start(const DiskContext& disk, const ScanOptions& options);
  // Asks the search to stop after the block it reads; its result then holds what it found.
  void Cancel();

  bool Running() const { return running_; }
  ScanProgress Progress() const;
  // The finished search's result, handed over once.
  std::optional<ScanResult> TakeResult();

 private:
  class Observer;
  void Join();

  std::unique_ptr<Observer> observer_;
  std::thread worker_;
  std::atomic<bool> running_ = false;
  mutable std::mutex mutex_;
  std::optional<ScanResult> result_;
};

// The disk map's columns, then whether a table lists the find and the evidence. The type is
// the one the proposal of `label` ("dos" or "gpt") gives it: an MBR type byte or a GPT type
// GUID, named as the disk map names them.
std::vector<std::string> SearchColumnTitles();
std::vector<std::string> SearchFindCells(const ScanFind& find, uint32_t sector_size,
                                         const std::string& label);

// The dropped structures' columns and one row's cells.
std::vector<std::string> SearchDropColumnTitles();
std::vector<std::string> SearchDropCells(const ScanDrop& drop);

// The proposal as the window shows it: its notes as sfdisk comments, then the script.
std::string SearchProposalText(const ScanResult& result);

// "42 %, 812 MiB/s, 3.1 s left".
std::string SearchProgressText(const ScanProgress& progress, uint32_t sector_size);

// The progress bar's own text: "42% - sector 1234567 of 2939392".
std::string SearchProgressBarText(const ScanProgress& progress);

// One line under the results: how many finds, how many outside every table, what went wrong.
std::string SearchSummaryText(const ScanResult& result);

}  // namespace bootlens
