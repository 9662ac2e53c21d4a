// SPDX-License-Identifier: Apache-2.0
#include "boot_tool_disks.h"

#include <fstream>
#include <stdexcept>

#include "test_support.h"

namespace bootlens::test {

// Builds test disk images by running boot loader and partitioning tools through bash, and tells
// beforehand whether they are installed. The check stops at the first absent file or tool and
// names it; an empty string means that all were found. The image builder does not repeat that
// check, so an absent tool there ends in its exception.
std::string MissingBootTools() {
  for (const char* file :
       {"/usr/lib/grub/i386-pc/boot.img", "/usr/lib/syslinux/mbr/mbr.bin",
        "/usr/lib/syslinux/mbr/gptmbr.bin", "/usr/lib/grub/x86_64-efi/kernel.img"}) {
    if (!std::filesystem::exists(file))
      return std::string(file) + " is not installed (scripts/bootstrap installs it)";
  }
  for (const char* tool : {"grub-mkimage", "syslinux", "install-mbr", "sgdisk", "sfdisk",
                           "mkfs.fat", "mke2fs", "mmd", "mcopy"}) {
    if (!HaveTool(tool))
      return std::string(tool) + " is not installed (scripts/bootstrap installs it)";
  }
  return {};
}

std::filesystem::path BootToolImage(const std::filesystem::path& folder,
                                    const std::string& script) {
  const std::filesystem::path image = folder / "disk.img";
  // With set -e the first failing command ends the script, so the exit status tested below also
  // covers grub-mkimage.
  const std::string setup =
      "set -e; export PATH=\"$PATH:/usr/sbin:/sbin\"; cd '" + folder.string() +
      "'; IMG=disk.img; GRUB=/usr/lib/grub/i386-pc; SYSLINUX_MBR=/usr/lib/syslinux/mbr; "
      "CORE=core.img; grub-mkimage -O i386-pc -o core.img -p '(hd0,msdos1)/boot/grub' biosdisk "
      "part_msdos part_gpt fat ext2; ";
  const std::filesystem::path script_file = folder / "make-image.sh";
  // The temporary stream is closed when this statement ends, so bash reads a complete script.
  std::ofstream(script_file) << setup << script << '\n';
  std::string output;
  if (RunCommand("bash '" + script_file.string() + "'", &output) != 0)
    throw std::runtime_error("making a boot test image failed:\n" + script + "\n" + output);
  return image;
}

}  // namespace bootlens::test
