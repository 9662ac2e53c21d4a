#include "diskmap/disk_map.h"

namespace bootlens {

std::string TableKindText(TableKind kind) {
  switch (kind) {
    case TableKind::kBlank:
      return "blank";
    case TableKind::kMbr:
      return "mbr";
    case TableKind::kGpt:
      return "gpt";
    case TableKind::kHybrid:
      return "hybrid";
    case TableKind::kBootRecord:
      return "boot-record";
    case TableKind::kUnknown:
      break;
  }
  return "unknown";
}

std::string PartitionSchemeText(PartitionScheme scheme) {
  switch (scheme) {
    case PartitionScheme::kPrimary:
      return "primary";
    case PartitionScheme::kExtended:
      return "extended";
    case PartitionScheme::kLogical:
      return "logical";
    case PartitionScheme::kGpt:
      return "gpt";
  }
  return "primary";
}

}  // namespace bootlens
