#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "diskio/drive_source.h"

namespace bootlens {

// A drive for tests: its bytes live in memory, and opens or reads at chosen offsets fail with
// chosen errnos. It counts and records the reads it is asked for.
class ScriptedDriveSource : public DriveSource {
 public:
  explicit ScriptedDriveSource(std::vector<uint8_t> bytes, std::string location = "scripted")
      : bytes_(std::move(bytes)), location_(std::move(location)) {}

  void FailOpen(int error_number) { open_error_ = error_number; }
  void SetIdentity(IdentityAnswer identity) { identity_ = std::move(identity); }
  void FailReadAt(uint64_t byte_offset, int error_number) {
    read_errors_[byte_offset] = error_number;
  }

  std::string Location() const override { return location_; }
  DriveKind Kind() const override { return DriveKind::kScripted; }
  RawReadResult ReadAt(uint64_t byte_offset, std::span<uint8_t> destination) const override;
  int CheckOpen() const override { return open_error_; }
  SizeResult QuerySize() const override;
  IdentityAnswer QueryIdentity() const override;

  std::vector<uint64_t> ReadOffsets() const;
  size_t ReadCount() const { return ReadOffsets().size(); }

 private:
  std::vector<uint8_t> bytes_;
  std::string location_;
  int open_error_ = 0;
  IdentityAnswer identity_{0, 0, "Scripted", "Test drive", "1.0", "SCRIPTED-0001"};
  std::map<uint64_t, int> read_errors_;
  mutable std::mutex mutex_;
  mutable std::vector<uint64_t> read_offsets_;
};

}  // namespace bootlens
