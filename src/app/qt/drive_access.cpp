// SPDX-License-Identifier: Apache-2.0
#include "app/qt/drive_access.h"

#include <memory>

#include "diskio/access_advice.h"
#include "diskio/descriptor_drive_source.h"

namespace bootlens {

// Goes through the catalogue in order, swaps a block device that refuses to open for one read
// through a handed-over descriptor, and collects advice where that fails. A drive that stays
// refused is kept in its place in the list, so the drives after it do not move up.
DriveAccess ReachRefusedDrives(const DriveCatalogue& catalogue,
                               const ReadOnlyDescriptorRequest& request) {
  std::vector<std::shared_ptr<const DriveSource>> drives;
  std::string advice;
  bool keep_asking = true;
  for (int number = 0; number < catalogue.Count(); ++number) {
    std::shared_ptr<const DriveSource> drive = catalogue.Find(number);
    const int open_error = drive->Kind() == DriveKind::kBlockDevice ? drive->CheckOpen() : 0;
    if (open_error != 0) {
      HandedOverDescriptor handed;
      if (keep_asking) {
        handed = request(drive->Location());
        // After a refusal for all, `handed` stays empty for the later drives, and they go straight
        // to the advice.
        keep_asking = !handed.refused_for_all;
      }
      if (handed.fd.valid()) {
        drive = std::make_shared<DescriptorDriveSource>(drive->Location(), std::move(handed.fd));
      } else if (const std::string sentence = AccessAdvice(drive->Location(), open_error);
                 !sentence.empty()) {
        if (!advice.empty())
          advice += '\n';
        advice += sentence;
      }
    }
    drives.push_back(std::move(drive));
  }
  DriveAccess access{DriveCatalogue(std::move(drives)), std::move(advice)};
  // The option belongs to the old catalogue and has to be carried over to the new one.
  access.catalogue.SetSectorSizeOption(catalogue.SectorSizeOption());
  return access;
}

}  // namespace bootlens
