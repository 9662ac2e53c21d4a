// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "diskio/system_error.h"

namespace bootlens {
namespace {

// The mapping is many to one: EACCES and EPERM share 5, while ENOENT, ENXIO and ENODEV share 2. It
// therefore cannot be reversed to recover the errno.
TEST(SystemError, ErrnoMapsToTheWindowsNumbering) {
  struct Case {
    int error_number;
    int32_t code;
  } cases[] = {{0, 0},       {EACCES, 5},      {EPERM, 5},      {ENOENT, 2},
               {ENXIO, 2},   {ENODEV, 2},      {EINVAL, 87},    {EIO, 1117},
               {ENOTTY, 50}, {EOPNOTSUPP, 50}, {ENOMEDIUM, 21}, {EBUSY, 170}};
  for (const auto& c : cases)
    EXPECT_EQ(SystemErrorFromErrno(c.error_number), c.code) << c.error_number;
}

// No internal number ever reaches the user: every errno gets a code of the table, with the
// host's text of that code.
TEST(SystemError, EveryErrnoHasACodeWithAText) {
  struct Case {
    int error_number;
    int32_t code;
  } cases[] = {{ENOBUFS, 122}, {ESPIPE, 25},  {EUCLEAN, 13},       {EOVERFLOW, 534},
               {EMFILE, 4},    {ENOSPC, 112}, {ENAMETOOLONG, 206}, {EXDEV, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(SystemErrorFromErrno(c.error_number), c.code) << c.error_number;
    // EXDEV gets 31, and its text is not required to be the host's message for EXDEV.
    if (c.code != 31) {
      EXPECT_EQ(SystemErrorText(c.code), std::strerror(c.error_number)) << c.error_number;
    }
  }
  // The range covers the Linux errnos up to 133, including unassigned numbers such as 41, which
  // must still get a code with a text.
  for (int error_number = 1; error_number < 134; ++error_number) {
    const int32_t code = SystemErrorFromErrno(error_number);
    EXPECT_LT(code, 10000) << error_number;
    EXPECT_FALSE(SystemErrorText(code).empty()) << error_number;
  }
}

TEST(SystemError, TextIsTheHostMessageOfTheUnderlyingError) {
  // Two errnos map to 5, and EACCES is the one whose message is used.
  EXPECT_EQ(SystemErrorText(5), std::strerror(EACCES));
  EXPECT_EQ(SystemErrorText(2), std::strerror(ENOENT));
  EXPECT_EQ(SystemErrorText(SystemErrorFromErrno(ENOBUFS)), std::strerror(ENOBUFS));
  // Codes outside the table give an empty text, which is what lets the loop above detect a missing
  // entry.
  EXPECT_EQ(SystemErrorText(-1), "");
  EXPECT_EQ(SystemErrorText(9999), "");
}

}  // namespace
}  // namespace bootlens
