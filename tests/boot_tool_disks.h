// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>

namespace bootlens::test {

// Disks whose boot code the loaders' own tools and files put there: a shell script run in
// `folder` with $IMG naming the image to make, $GRUB GRUB's i386-pc files, $SYSLINUX_MBR
// SYSLINUX's MBRs and $CORE a GRUB core image made by grub-mkimage. A failing script throws
// std::runtime_error with its output, which fails the test. Returns the image's path.
std::filesystem::path BootToolImage(const std::filesystem::path& folder, const std::string& script);

// Whether the loaders' tools and files the boot images need are installed; the reason when not.
std::string MissingBootTools();

}  // namespace bootlens::test
