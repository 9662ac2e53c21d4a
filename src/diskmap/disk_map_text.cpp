// SPDX-License-Identifier: Apache-2.0
#include "diskmap/disk_map.h"

namespace bootlens {

// Turns the map's enum values and the result of a walk along extended boot records into short
// English phrases. ChainEndText tells how a walk ended, for each end it knows. ChainCutReason
// gives a bare reason for the four ends that Cut() accepts and passes the rest to ChainEndText, so
// those two lists have to change together. The return after each switch catches a value that no
// case handles.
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
  // The sector means different things by case: for a bad link or a loop it is where the link
  // points, for a read error or a missing signature it is the record itself.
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
      // A lost disk and a single unreadable record share one end value; disk_gone alone tells them
      // apart.
      if (chain.disk_gone)
        return "stopped: the record at sector " + at + " was not read, the disk went away";
      return "stopped: the record at sector " + at + " could not be read";
    case ChainEnd::kStartPastDisk:
      return "not walked: the extended partition starts past the end of the disk";
    case ChainEnd::kNoSignature:
      return "stopped: the record at sector " + at + " has no signature 55h AAh";
    case ChainEnd::kStartsAtSectorZero:
      return "not walked: the extended partition starts at sector 0, the MBR itself";
  }
  return "";
}

// A bad link, a loop or a start past the disk is not a cut, although ChainEndText words these as
// stopped or not walked too: kLimit gives true, kLoop gives false.
bool ChainSummary::Cut() const {
  return end == ChainEnd::kReadError || end == ChainEnd::kLimit || end == ChainEnd::kNoSignature ||
         end == ChainEnd::kStartsAtSectorZero;
}

std::string ChainCutReason(const ChainSummary& chain) {
  switch (chain.end) {
    case ChainEnd::kReadError:
      return chain.disk_gone ? "the disk went away" : "the record could not be read";
    case ChainEnd::kLimit:
      return "the map reads no more than " + std::to_string(kMaxMapChainRecords) + " records";
    case ChainEnd::kNoSignature:
      return "the record has no signature 55h AAh";
    case ChainEnd::kStartsAtSectorZero:
      return "the extended partition starts at sector 0, the MBR itself";
    default:
      break;
  }
  // Reached for ends that are not cuts, so kLoop yields the whole "stopped: a link back to sector
  // ..." phrase.
  return ChainEndText(chain);
}

std::string DiskMap::GoneText() const {
  return "the disk went away at sector " + std::to_string(gone_at);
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
