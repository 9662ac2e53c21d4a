// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "text/message_sink.h"

namespace bootlens {

// The property request for a drive's texts was refused; carries the system error code.
class DeviceRequestError : public std::runtime_error {
 public:
  DeviceRequestError(int32_t code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

// Asks the system for the descriptive texts of one drive (vendor, product, revision, serial)
// without reading its medium. Construction queries drive 0 once.
class THDDInfo {
 public:
  explicit THDDInfo(MessageSink message_box);

  // Runs one query; the outcome is read from LastError(), IsAvailable() and the texts.
  // Throws DeviceRequestError (after showing the error text) when the request is refused.
  void QueryDrive(uint8_t drive_number);

  bool IsAvailable() const { return available_; }
  uint8_t DriveNumber() const { return drive_number_; }
  const std::string& VendorId() const { return vendor_id_; }
  const std::string& ProductId() const { return product_id_; }
  const std::string& ProductRevision() const { return product_revision_; }
  const std::string& SerialNumber() const { return serial_number_; }
  int32_t LastError() const { return last_error_; }

 private:
  MessageSink message_box_;
  uint8_t drive_number_ = 0;
  bool available_ = false;
  std::string product_revision_;
  std::string product_id_;
  std::string serial_number_;
  std::string vendor_id_;
  int32_t last_error_ = 0;
};

}  // namespace bootlens
