// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "diskio/little_endian.h"
#include "scan/scan_window.h"
#include "scan/scanned_structure.h"

namespace bootlens {

// How far around a 512-byte unit the recognisers read: the swap header lies 3 KiB before the
// swap signature, and exFAT's checksummed boot region runs 12 of its sectors (up to 48 KiB)
// past its boot sector. The search keeps that much of the disk around each unit it looks at.
constexpr uint64_t kRecogniserLookBehind = 4096;
constexpr uint64_t kRecogniserLookAhead = 64 * 1024;

// Appends every structure whose signature lies in the 512-byte unit at disk byte `offset`
// (a multiple of 512) and whose own fields are sane. Only bytes the window holds are read;
// counts and sizes from the disk are bounded before use.
void RecogniseStructuresAt(const ScanWindow& window, uint64_t offset,
                           std::vector<ScannedStructure>& found);

// The recognisers by family, each appending what it finds at `offset`.
void RecogniseBootSectors(const ScanWindow& window, uint64_t offset,
                          std::vector<ScannedStructure>& found);
void RecogniseSuperblocks(const ScanWindow& window, uint64_t offset,
                          std::vector<ScannedStructure>& found);
void RecogniseTables(const ScanWindow& window, uint64_t offset,
                     std::vector<ScannedStructure>& found);

// Shared by the recognisers: whole disk sectors of `bytes` bytes, rounded up, saturating.
uint64_t SectorsOfBytes(uint64_t bytes, uint32_t sector_size);

// `count` units of `unit` bytes, or nullopt-like UINT64_MAX when that overflows.
uint64_t SaturatingProduct(uint64_t count, uint64_t unit);

namespace sig {

// The signatures as the words that hold them, read little-endian.
constexpr uint32_t Word(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
}

constexpr uint16_t kBootSignature = 0xAA55;  // 55h AAh: boot records, MBRs, EBRs
constexpr uint16_t kExtMagic = 0xEF53;       // at 56 of an ext superblock
constexpr uint32_t kGptHead = Word("EFI ");
constexpr uint32_t kXfsHead = Word("XFSB");
constexpr uint32_t kLuksHead = Word("LUKS");
constexpr uint32_t kLvmHead = Word("LABE");
// A Btrfs superblock says at 30h where it lies: 64 KiB, 64 MiB or 256 GiB into its volume.
// That word shares the first cache line with the others; the magic at 40h would need one
// more line for every unit of the disk.
constexpr uint64_t kBtrfsSuperblockOffsets[] = {uint64_t{64} << 10, uint64_t{64} << 20,
                                                uint64_t{256} << 30};
constexpr uint32_t kSwapMagic = Word("SWAP");  // at 502 of the first page's last unit

}  // namespace sig

// Whether the 512-byte unit holds any signature a recogniser looks for, where it looks: a
// test of a few words, so that the search of a disk of data costs little more than its
// reading. Only units that pass are given to RecogniseStructuresAt. Inline: it runs for
// every unit of the disk.
inline bool MayHoldStructure(const uint8_t* unit) {
  if (ReadLe16(unit + 510) == sig::kBootSignature || ReadLe16(unit + 56) == sig::kExtMagic)
    return true;
  const uint32_t head = ReadLe32(unit);
  return head == sig::kGptHead || head == sig::kXfsHead || head == sig::kLuksHead ||
         head == sig::kLvmHead ||
         std::find(std::begin(sig::kBtrfsSuperblockOffsets), std::end(sig::kBtrfsSuperblockOffsets),
                   ReadLe64(unit + 0x30)) != std::end(sig::kBtrfsSuperblockOffsets) ||
         ReadLe32(unit + 502) == sig::kSwapMagic;
}

}  // namespace bootlens
