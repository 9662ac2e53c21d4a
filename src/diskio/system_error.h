#pragma once

#include <cstdint>
#include <string>

namespace bootlens {

// System error codes as the analysis and its texts count them (the Windows numbering):
// 5 is "access denied", which the MBR display singles out; 2 is "not found".
namespace syserr {
constexpr int32_t kSuccess = 0;
constexpr int32_t kInvalidFunction = 1;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kNotEnoughMemory = 8;
constexpr int32_t kWriteProtect = 19;
constexpr int32_t kNotReady = 21;
constexpr int32_t kHandleEof = 38;
constexpr int32_t kNotSupported = 50;
constexpr int32_t kInvalidParameter = 87;
constexpr int32_t kSemTimeout = 121;
constexpr int32_t kBusy = 170;
constexpr int32_t kIoDevice = 1117;
// Errors without a counterpart carry the errno in the application-defined range.
constexpr int32_t kErrnoBase = 0x20000000;
}  // namespace syserr

// Maps a Linux errno to the system error code.
int32_t SystemErrorFromErrno(int error_number);

// The host's own message for the error behind `code`, in the user's locale, at most 255
// characters, without a trailing line break; empty when the code has no message.
std::string SystemErrorText(int32_t code);

}  // namespace bootlens
