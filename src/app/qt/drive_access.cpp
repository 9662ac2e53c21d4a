#include "app/qt/drive_access.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>

#include "diskio/descriptor_drive_source.h"

namespace bootlens {
namespace {

bool IsMissingRight(int error_number) {
  return error_number == EACCES || error_number == EPERM;
}

std::string GroupOf(const std::string& node) {
  struct stat st {};
  if (stat(node.c_str(), &st) != 0)
    return {};
  const struct group* group = getgrgid(st.st_gid);
  return group != nullptr ? group->gr_name : std::to_string(st.st_gid);
}

std::string JoinedWithAnd(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string AccessAdvice(const std::vector<std::string>& refused_nodes) {
  if (refused_nodes.empty())
    return {};
  std::set<std::string> group_set;
  for (const auto& node : refused_nodes) {
    if (std::string group = GroupOf(node); !group.empty() && group != "root")
      group_set.insert(std::move(group));
  }
  const bool one = refused_nodes.size() == 1;
  std::string text = "Reading " + JoinedWithAnd(refused_nodes) + " needs ";
  if (!group_set.empty()) {
    std::vector<std::string> groups;
    for (const auto& group : group_set)
      groups.push_back("\"" + group + "\"");
    text +=
        "membership of the group " + JoinedWithAnd(groups) + (one ? " that owns it" : "") + ", or ";
  }
  return text + "running as root.";
}

DriveAccess ReachRefusedDrives(const DriveCatalogue& catalogue,
                               const ReadOnlyDescriptorRequest& request) {
  std::vector<std::shared_ptr<const DriveSource>> drives;
  std::vector<std::string> refused;
  bool keep_asking = true;
  for (int number = 0; number < catalogue.Count(); ++number) {
    std::shared_ptr<const DriveSource> drive = catalogue.Find(number);
    const int open_error = drive->Kind() == DriveKind::kBlockDevice ? drive->CheckOpen() : 0;
    if (open_error != 0) {
      HandedOverDescriptor handed;
      if (keep_asking) {
        handed = request(drive->Location());
        keep_asking = !handed.refused_for_all;
      }
      if (handed.fd.valid()) {
        drive = std::make_shared<DescriptorDriveSource>(drive->Location(), std::move(handed.fd));
      } else if (IsMissingRight(open_error)) {
        refused.push_back(drive->Location());
      }
    }
    drives.push_back(std::move(drive));
  }
  DriveAccess access{DriveCatalogue(std::move(drives)), AccessAdvice(refused)};
  access.catalogue.SetSectorSizeOption(catalogue.SectorSizeOption());
  return access;
}

}  // namespace bootlens
