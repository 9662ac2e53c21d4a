#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace bootlens
