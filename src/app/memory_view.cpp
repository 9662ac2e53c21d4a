// SPDX-License-Identifier: Apache-2.0
#include "app/memory_view.h"

namespace bootlens {

MemoryView::MemoryView(MessageSink message_sink) : message_sink_(std::move(message_sink)) {
  // The controls' design-time texts and colours.
  labels_ = {{LabelId::kVendorId, "VendorId"},
             {LabelId::kProductId, "ProductID"},
             {LabelId::kSerialNumber, "SerialNumber"},
             {LabelId::kDiskType, "Disk Type"},
             {LabelId::kBootRecordTitle, "Boot Record"},
             {LabelId::kDriveLocation, ""},
             {LabelId::kSectorSize, ""}};
  constexpr PaneId kAll[] = {
      PaneId::kMBRhex,   PaneId::kMBRascii, PaneId::kPBRhex, PaneId::kPBRascii, PaneId::kPart1,
      PaneId::kPart2,    PaneId::kPart3,    PaneId::kPart4,  PaneId::kResult1,  PaneId::kResult2,
      PaneId::kMessages, PaneId::kIOCTL1,   PaneId::kIOCTL2, PaneId::kSmart};
  // Gives each listed pane an entry in all three maps, because the const getters use at(), which
  // throws for a missing key.
  for (PaneId id : kAll) {
    // Called for its side effect: operator[] inserts an empty pane.
    panes_[id];
    backgrounds_[id] = colours::kWhite;
    font_colours_[id] = colours::kBlack;
  }
  // Must follow the loop, which would otherwise reset both backgrounds to white.
  backgrounds_[PaneId::kResult1] = Colour::TooltipBackground();
  backgrounds_[PaneId::kResult2] = Colour::TooltipBackground();
  panes_[PaneId::kSmart].Append("MemoSmart");
  for (int n = 1; n <= 4; ++n) {
    button_colours_[n] = Colour::ButtonFace();
    button_visible_[n] = true;
  }
}

std::string MemoryView::LabelText(LabelId id) const {
  // A const method cannot use operator[]; find() also avoids adding an entry for an unknown label.
  auto it = labels_.find(id);
  return it == labels_.end() ? std::string() : it->second;
}

void MemoryView::ShowMessage(const std::string& text) {
  // Recorded before the sink runs, so the text is kept even if the sink throws.
  messages_.push_back(text);
  if (message_sink_)
    message_sink_(text);
}

}  // namespace bootlens
