// SPDX-License-Identifier: Apache-2.0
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
constexpr int32_t kTooManyOpenFiles = 4;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kInvalidHandle = 6;
constexpr int32_t kNotEnoughMemory = 8;
constexpr int32_t kInvalidData = 13;
constexpr int32_t kWriteProtect = 19;
constexpr int32_t kNotReady = 21;
constexpr int32_t kSeek = 25;
constexpr int32_t kGenFailure = 31;
constexpr int32_t kSharingViolation = 32;
constexpr int32_t kHandleEof = 38;
constexpr int32_t kNotSupported = 50;
constexpr int32_t kInvalidParameter = 87;
constexpr int32_t kDiskFull = 112;
constexpr int32_t kSemTimeout = 121;
constexpr int32_t kInsufficientBuffer = 122;
constexpr int32_t kBusy = 170;
constexpr int32_t kFilenameTooLong = 206;
constexpr int32_t kFileTooLarge = 223;
constexpr int32_t kInvalidAddress = 487;
constexpr int32_t kArithmeticOverflow = 534;
constexpr int32_t kOperationAborted = 995;
constexpr int32_t kIoDevice = 1117;
constexpr int32_t kCantResolveFilename = 1921;
}  // namespace syserr

// Maps a Linux errno to the system error code. Every errno has one: those without a closer
// counterpart count as a general failure.
int32_t SystemErrorFromErrno(int error_number);

// The host's own message for the error behind `code`, in the user's locale, at most 255
// characters, without a trailing line break; empty when the code has no message.
std::string SystemErrorText(int32_t code);

// The text of the system error code behind an errno: SystemErrorText(SystemErrorFromErrno(e)).
std::string ErrnoText(int error_number);

}  // namespace bootlens
