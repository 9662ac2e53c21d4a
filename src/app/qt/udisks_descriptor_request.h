// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <string>

#include "app/qt/drive_access.h"

namespace bootlens {

// The only mode ever asked of udisks2: read.
inline constexpr char kUdisksOpenMode[] = "r";

// Asks udisks2 on `bus` for the block object of `node` and for a descriptor of it opened
// with mode "r" (org.freedesktop.UDisks2.Block.OpenDevice); polkit may ask the user first.
HandedOverDescriptor RequestDescriptorFromUdisks(const QDBusConnection& bus,
                                                 const std::string& node);

}  // namespace bootlens
