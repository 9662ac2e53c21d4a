// SPDX-License-Identifier: Apache-2.0
#include "boot/boot_code.h"

namespace bootlens {

// Turns a boot code family into its stable report word and tells which families hand over to the
// partition marked active; a value without a case of its own ends as "unknown", just as kUnknown
// does.
std::string BootFamilyText(BootFamily family) {
  switch (family) {
    case BootFamily::kNone:
      return "none";
    case BootFamily::kStub:
      return "stub";
    case BootFamily::kGrub2:
      return "grub2";
    case BootFamily::kGrubLegacy:
      return "grub-legacy";
    case BootFamily::kSyslinuxMbr:
      return "syslinux-mbr";
    case BootFamily::kSyslinux:
      return "syslinux";
    case BootFamily::kMbrPackage:
      return "mbr-package";
    case BootFamily::kWindowsMbr:
      return "windows-mbr";
    case BootFamily::kWindowsBoot:
      return "windows";
    case BootFamily::kDosBoot:
      return "dos";
    case BootFamily::kFileSystem:
      return "filesystem";
    case BootFamily::kUnknown:
      break;
  }
  return "unknown";
}

// The family alone does not settle it for SYSLINUX's MBRs, because only the kActive kind goes by
// the boot flag.
bool BootCode::LoadsActivePartition() const {
  return family == BootFamily::kWindowsMbr || family == BootFamily::kMbrPackage ||
         (family == BootFamily::kSyslinuxMbr && syslinux_mbr == SyslinuxMbrKind::kActive);
}

}  // namespace bootlens
