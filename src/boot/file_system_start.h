// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "boot/boot_code.h"

namespace bootlens {

// Names the first sector of a partition after the file system libblkid found in it
// (`blkid_type`, "xfs", "btrfs", ...; empty when none), where no boot code is known there:
// "XFS superblock" where the file system's own structure starts in that sector (its magic
// number checked in `sector`), "Btrfs: no boot code in its boot area (all zero)" where the
// file system leaves the sector to boot loaders and nothing is there. Code it left alone
// (recognised code, unknown code in a boot area) keeps its name.
void NameFileSystemStart(const std::string& blkid_type, std::span<const uint8_t> sector,
                         BootCode& code);

}  // namespace bootlens
