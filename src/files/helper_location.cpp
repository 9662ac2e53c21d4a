// SPDX-License-Identifier: Apache-2.0
#include "files/helper_location.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace bootlens {

std::string FilesHelperPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Installed: bin/<program> beside libexec/bootlens/bootlens-files, wherever the prefix.
    const std::filesystem::path installed =
        program.parent_path().parent_path() / BOOTLENS_LIBEXEC_RELATIVE / "bootlens-files";
    if (access(installed.c_str(), X_OK) == 0)
      return installed;
    // A program of the build tree uses the build tree's helper, and only such a program does.
    const std::string built_in = BOOTLENS_BUILD_DIR "/";
    if (program.string().starts_with(built_in))
      return BOOTLENS_BUILD_DIR "/libexec/bootlens/bootlens-files";
  }
  return BOOTLENS_INSTALLED_HELPER;
}

}  // namespace bootlens
