// SPDX-License-Identifier: Apache-2.0
#include "diskio/container_image.h"

#include <cerrno>

namespace bootlens {

// Sends each container format to its opener and builds the refusals they share. VHD and VHDX go to
// one opener, which is also given the format. A refusal carries a null image, an errno and a text
// for the user.
ContainerOpening OpenContainerImage(ContainerFormat format, const std::string& path) {
  switch (format) {
    case ContainerFormat::kQcow2:
      return OpenQcowImage(path);
    case ContainerFormat::kVmdk:
      return OpenVmdkImage(path);
    case ContainerFormat::kVhd:
    case ContainerFormat::kVhdx:
      return OpenVhdiImage(path, format);
    case ContainerFormat::kEwf:
      return OpenEwfImage(path);
    case ContainerFormat::kNone:
      break;
  }
  // A null image with an errno, so that kNone is refused like any other failed opening.
  return ContainerOpening{nullptr, EINVAL, path + " is no container"};
}

// The text is passed on unchanged, without the path that the other refusals put first.
ContainerOpening LibraryMissing(const std::string& library_failure) {
  return ContainerOpening{nullptr, ELIBACC, library_failure};
}

ContainerOpening HeaderRefused(const std::string& path, ContainerFormat format,
                               const std::string& library_error) {
  return ContainerOpening{
      nullptr, EINVAL,
      path + " is no " + ContainerFormatName(format) + " image that can be read: " + library_error};
}

ContainerOpening NeedsOtherFile(const std::string& path, const std::string& what,
                                const std::string& other) {
  return ContainerOpening{
      nullptr, EOPNOTSUPP,
      path + " needs its " + what + " " + other + ", which Bootlens does not read"};
}

}  // namespace bootlens
