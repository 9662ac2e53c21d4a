#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "diskio/system_error.h"

namespace bootlens {
namespace {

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

TEST(SystemError, TextIsTheHostMessageOfTheUnderlyingError) {
  EXPECT_EQ(SystemErrorText(5), std::strerror(EACCES));
  EXPECT_EQ(SystemErrorText(2), std::strerror(ENOENT));
  EXPECT_EQ(SystemErrorText(SystemErrorFromErrno(EXDEV)), std::strerror(EXDEV));
  EXPECT_EQ(SystemErrorText(-1), "");
  EXPECT_EQ(SystemErrorText(9999), "");
}

}  // namespace
}  // namespace bootlens
