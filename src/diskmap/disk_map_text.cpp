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

std::string ChainEndText(const ChainSummary& chain) {
  const std::string at = std::to_string(chain.stop_position);
  switch (chain.end) {
    case ChainEnd::kLastRecord:
      return "ends at its last record";
    case ChainEnd::kLinkOutside:
      return "stopped: a link to sector " + at + ", outside the extended partition";
    case ChainEnd::kLinkPastDisk:
      return "stopped: a link to sector " + at + ", past the end of the disk";
    case ChainEnd::kLoop:
      return "stopped: a link back to sector " + at + ", already read";
    case ChainEnd::kLimit:
      return "stopped after " + std::to_string(chain.records) + " records, at sector " + at;
    case ChainEnd::kReadError:
      return "stopped: the record at sector " + at + " could not be read";
    case ChainEnd::kStartPastDisk:
      return "not walked: the extended partition starts past the end of the disk";
  }
  return "";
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
