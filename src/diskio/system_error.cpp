// SPDX-License-Identifier: Apache-2.0
#include "diskio/system_error.h"

#include "diskio/rescue_error.h"

#include <cerrno>
#include <cstring>

namespace bootlens {
namespace {

struct ErrnoMapping {
  int error_number;
  int32_t code;
};

// First match wins in both directions, so the errno listed first for a code is the one
// whose message that code shows.
constexpr ErrnoMapping kMappings[] = {
    {EACCES, syserr::kAccessDenied},
    {EPERM, syserr::kAccessDenied},
    {ENOENT, syserr::kFileNotFound},
    {ENXIO, syserr::kFileNotFound},
    {ENODEV, syserr::kFileNotFound},
    {ENOTDIR, syserr::kPathNotFound},
    {EINVAL, syserr::kInvalidParameter},
    {EIO, syserr::kIoDevice},
    {EOPNOTSUPP, syserr::kNotSupported},
    {ENOTTY, syserr::kNotSupported},
    {ENOSYS, syserr::kNotSupported},
    {ENOMEDIUM, syserr::kNotReady},
    {EBUSY, syserr::kBusy},
    {EISDIR, syserr::kInvalidFunction},
    {ENOMEM, syserr::kNotEnoughMemory},
    {EROFS, syserr::kWriteProtect},
    {ENODATA, syserr::kHandleEof},
    {ETIMEDOUT, syserr::kSemTimeout},
    {ETIME, syserr::kSemTimeout},
    {EMFILE, syserr::kTooManyOpenFiles},
    {ENFILE, syserr::kTooManyOpenFiles},
    {EBADF, syserr::kInvalidHandle},
    {EUCLEAN, syserr::kInvalidData},
    {EBADMSG, syserr::kInvalidData},
    {EPROTO, syserr::kInvalidData},
    {ENOTBLK, syserr::kInvalidFunction},
    {ESPIPE, syserr::kSeek},
    {ETXTBSY, syserr::kSharingViolation},
    {ENOSPC, syserr::kDiskFull},
    {EDQUOT, syserr::kDiskFull},
    {ENOBUFS, syserr::kInsufficientBuffer},
    {EAGAIN, syserr::kBusy},
    {ENAMETOOLONG, syserr::kFilenameTooLong},
    {EFBIG, syserr::kFileTooLarge},
    {EFAULT, syserr::kInvalidAddress},
    {EOVERFLOW, syserr::kArithmeticOverflow},
    {ERANGE, syserr::kArithmeticOverflow},
    {EINTR, syserr::kOperationAborted},
    {ECANCELED, syserr::kOperationAborted},
    {EREMOTEIO, syserr::kIoDevice},
    {ELOOP, syserr::kCantResolveFilename},
    // The general failure's text, for every errno not listed above.
    {EIO, syserr::kGenFailure},
};

std::string HostMessage(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  std::string text = message != nullptr ? message : "";
  if (text.size() > 255)
    text.resize(255);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

int32_t SystemErrorFromErrno(int error_number) {
  if (error_number == 0)
    return syserr::kSuccess;
  // A sector a rescue map calls unrescued fails as a medium error does.
  if (NotRescuedStatus(error_number))
    return syserr::kIoDevice;
  for (const auto& m : kMappings) {
    if (m.error_number == error_number)
      return m.code;
  }
  return syserr::kGenFailure;
}

std::string SystemErrorText(int32_t code) {
  if (code == 0)
    return HostMessage(0);
  if (code < 0)
    return "";
  for (const auto& m : kMappings) {
    if (m.code == code)
      return HostMessage(m.error_number);
  }
  return "";
}

std::string ErrnoText(int error_number) {
  if (const std::optional<char> status = NotRescuedStatus(error_number))
    return NotRescuedText(*status);
  return SystemErrorText(SystemErrorFromErrno(error_number));
}

}  // namespace bootlens
