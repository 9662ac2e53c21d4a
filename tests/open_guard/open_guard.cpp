// SPDX-License-Identifier: Apache-2.0
// Preloaded into a run of bootlens-report by the read-only test: every open of a file
// with write access, creation or truncation is written to the file named by
// BOOTLENS_OPEN_LOG, one path per line, before the real call is made.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Interposes the C library's file-opening calls and logs those that could change a file. Each
// exported wrapper other than creat tests its flags or mode string, passes the path to Record if
// the test hits, and then forwards to the next definition of the same symbol, so the caller gets
// the real result. Record must bypass these wrappers when it opens the log, or it would log itself
// without end.
bool Writes(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// "r" and "rb" hold none of the three characters and pass; "r+" is caught by its plus sign.
bool WritesMode(const char* mode) {
  return std::strpbrk(mode, "wa+") != nullptr;
}

void Record(const char* path) {
  const char* log = std::getenv("BOOTLENS_OPEN_LOG");
  // Without the variable nothing is logged, yet the wrappers still forward their calls.
  if (log == nullptr || path == nullptr)
    return;
  using OpenFn = int (*)(const char*, int, ...);
  // A plain open() would land in the wrapper below, whose write flags would call Record again, and
  // so on without end.
  static auto real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  // O_APPEND puts each write at the end, so earlier records stay.
  const int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const ssize_t ignored1 = write(fd, path, std::strlen(path));
  const ssize_t ignored2 = write(fd, "\n", 1);
  (void)ignored1;
  (void)ignored2;
  close(fd);
}

// RTLD_NEXT searches the libraries loaded after this one, which is how a wrapper avoids finding
// itself.
template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (Writes(flags))
    Record(path);
  return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (Writes(flags))
    Record(path);
  return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (Writes(flags))
    Record(path);
  return Next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  if (Writes(flags))
    Record(path);
  return Next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
}

// No flag test is needed: creat by definition creates or truncates.
int creat(const char* path, mode_t mode) {
  Record(path);
  return Next<int (*)(const char*, mode_t)>("creat")(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  if (WritesMode(mode))
    Record(path);
  return Next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (WritesMode(mode))
    Record(path);
  return Next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

}  // extern "C"
