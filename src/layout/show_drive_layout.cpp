// SPDX-License-Identifier: Apache-2.0
#include "layout/show_drive_layout.h"

#include <algorithm>

#include "text/number_format.h"

namespace bootlens {
namespace {

// Signed division truncating toward zero, then the two's complement bits as hexadecimal.
std::string SectorsHex(int64_t bytes) {
  return Hex(static_cast<uint64_t>(bytes / 512), 8) + "h";
}

void AppendEntry(TextPane& pane, const TPartitionInformation& entry) {
  pane.Append("");
  pane.Append("StartingOffsetSect  = " + SectorsHex(entry.StartingOffset));
  pane.Append("PartitionLengthSect = " + SectorsHex(entry.PartitionLength));
  pane.Append("HiddenSectors       = " + Hex(entry.HiddenSectors, 8) + "h");
  pane.Append("PartitionNumber     = " + Dec(entry.PartitionNumber));
  pane.Append("PartitionType       = " + Dec(entry.PartitionType));
  pane.Append("BootIndicator       = " + Dec(entry.BootIndicator));
  pane.Append("RecognizedPartition = " + Dec(entry.RecognizedPartition));
}

}  // namespace

int32_t ShowDriveLayout(TextPane& pane, const TDriveLayoutInformation* layout) {
  pane.Clear();
  if (layout == nullptr)
    return -1;
  // Hidden while up to 2 + 8 x 256 lines go in, so that it is laid out once.
  pane.SetVisible(false);
  pane.Append("PartitionCount  = " + Dec(layout->PartitionCount));
  pane.Append("Signature       = " + Dec(layout->Signature));
  // Both producers keep the count within the record; the bound only guards the array.
  const size_t count = std::min<size_t>(layout->PartitionCount, kDriveLayoutEntries);
  for (size_t i = 0; i < count; ++i)
    AppendEntry(pane, layout->PartitionEntry[i]);
  pane.SetVisible(true);
  return 0;
}

}  // namespace bootlens
