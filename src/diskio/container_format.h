// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace bootlens {

// The container formats of virtual machine and forensic disks that Bootlens reads as the disk
// they hold. kNone: the file is taken as a raw image.
enum class ContainerFormat { kNone, kQcow2, kVmdk, kVhd, kVhdx, kEwf };

// The format's name in the JSON document and in messages: "qcow2", "vmdk", "vhd", "vhdx",
// "e01"; empty for kNone.
std::string ContainerFormatName(ContainerFormat format);

// Which container the file at `path` is, by its signature alone (never its name): qcow2's
// "QFI\xfb", VMDK's "KDMV" or "# Disk DescriptorFile", VHD's "conectix" footer (at the end,
// or its copy at byte 0), VHDX's "vhdxfile", EnCase's "EVF\x09\x0d\x0a\xff\x00". A file that
// cannot be read, or holds none of them, is kNone: its reads then say why.
ContainerFormat DetectContainerFormat(const std::string& path);

}  // namespace bootlens
