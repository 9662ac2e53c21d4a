// SPDX-License-Identifier: Apache-2.0
#include "devicecmd/device_channel.h"

namespace bootlens {

std::optional<uint64_t> AtaRegisters::Lba(bool extended_command) const {
  const uint64_t low24 = uint64_t{lba_low} | uint64_t{lba_mid} << 8 | uint64_t{lba_high} << 16;
  if (!extended_command)
    return low24 | uint64_t{device & 0x0Fu} << 24;
  // Transports that return only the current contents of a 48-bit command leave the previous
  // ones unknown.
  if (!extended || upper_lba_unknown)
    return std::nullopt;
  return low24 | uint64_t{lba_low_previous} << 24 | uint64_t{lba_mid_previous} << 32 |
         uint64_t{lba_high_previous} << 40;
}

}  // namespace bootlens
