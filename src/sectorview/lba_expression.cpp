// SPDX-License-Identifier: Apache-2.0
#include "sectorview/lba_expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "sectorview/sector_place.h"
#include "text/number_format.h"

namespace bootlens {
namespace {

// Resolves a typed sector address against the disk map. ParseLba sends text with a plus sign to
// ParseSum, which has ParseSingle resolve each side, and other text straight to ParseSingle. There
// the named places are tried before the numbers, and Partition and ExtendedBootRecord look theirs
// up in the map. Results are made by Found, GptHeaderPlace or Refused, so each holds either a
// sector or the reason there is none.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole of `digits` as a number in `base`; nullopt for anything else or an overflow.
std::optional<uint64_t> Number(const std::string& digits, int base) {
  uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  // from_chars accepts no leading blank, plus sign or 0x prefix, and no minus for an unsigned
  // type. Comparing stop with end turns away trailing characters, as in "12x".
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  if (digits.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

LbaChoice Found(uint64_t lba) {
  return {lba, ""};
}

LbaChoice GptHeaderPlace(uint64_t lba) {
  return {lba, "", true};
}

LbaChoice Refused(const std::string& error) {
  return {std::nullopt, error};
}

LbaChoice Partition(const DiskMap& map, const std::string& number_text) {
  const std::optional<uint64_t> number = Number(number_text, 10);
  if (!number)
    return Refused("'p' takes a partition number");
  for (const MapPartition& partition : map.partitions) {
    if (partition.number == *number)
      return Found(partition.start);
  }
  return Refused("the disk has no partition " + number_text);
}

LbaChoice ExtendedBootRecord(const DiskMap& map, const std::string& number_text) {
  const std::optional<uint64_t> number = Number(number_text, 10);
  if (!number || *number == 0)
    return Refused("'ebr' takes a record number from 1");
  const std::vector<uint64_t> records = ExtendedBootRecords(map);
  if (*number > records.size()) {
    return Refused(records.empty() ? "the disk has no extended boot record"
                                   : "the disk has " + Dec(uint64_t{records.size()}) +
                                         " extended boot records");
  }
  // Records are counted from 1, so "ebr1" is element 0; the checks above keep the index in range.
  return Found(records[*number - 1]);
}

LbaChoice ParseSingle(const std::string& text, const DiskMap& map);

// "p4+2": an address and a count of sectors after it.
LbaChoice ParseSum(const std::string& text, size_t plus, const DiskMap& map) {
  const LbaChoice base = ParseSingle(text.substr(0, plus), map);
  if (!base.lba)
    return base;
  // The split is at the first plus sign, so a second one ends up in this part and fails there:
  // "p4+2+1" is refused.
  const LbaChoice more = ParseSingle(text.substr(plus + 1), map);
  if (!more.lba)
    return more;
  // Tested before adding, as the 64-bit sum would wrap round to a low sector.
  if (*more.lba > UINT64_MAX - *base.lba)
    return Refused("'" + text + "' is past any disk");
  // Found leaves gpt_header_place false, so a sum such as "gpt+1" is not marked as a header's
  // place.
  return Found(*base.lba + *more.lba);
}

LbaChoice ParseSingle(const std::string& text, const DiskMap& map) {
  const std::string word = Lower(Trimmed(text));
  if (word.empty())
    return Refused("no sector given");
  if (word == "mbr")
    return Found(0);
  // The places GPT headers belong are named whether or not a valid header lies there.
  if (word == "gpt")
    return GptHeaderPlace(1);
  if (word == "backup-gpt") {
    // A backup header the map found wins over the disk's last sector. The fallback needs a known
    // size and two sectors or more: with a count of 0 the subtraction would wrap, and with 1 it
    // would give sector 0.
    if (map.gpt && map.gpt->backup.header)
      return GptHeaderPlace(map.gpt->backup.lba);
    if (map.size_error != 0)
      return Refused("the disk's size is unknown: it has no last sector for a backup GPT header");
    if (map.sector_count < 2)
      return Refused("the disk has no sector after sector 0 for a backup GPT header");
    return GptHeaderPlace(map.sector_count - 1);
  }
  // Neither "ebr" nor "p" can start a hexadecimal number, so these prefixes take nothing away from
  // forms like "EBh".
  if (word.rfind("ebr", 0) == 0)
    return ExtendedBootRecord(map, word.substr(3));
  if (word[0] == 'p')
    return Partition(map, word.substr(1));
  // The 0x prefix is tested before the trailing h, so "0x800h" is refused. "10h" gives 16 and "10"
  // gives 10.
  std::optional<uint64_t> lba;
  if (word.rfind("0x", 0) == 0)
    lba = Number(word.substr(2), 16);
  else if (word.back() == 'h')
    lba = Number(word.substr(0, word.size() - 1), 16);
  else
    lba = Number(word, 10);
  if (!lba) {
    return Refused("'" + Trimmed(text) +
                   "' is not a sector: a number (2048, 0x800, 800h) or mbr, gpt, backup-gpt, "
                   "pN, ebrN, each with +K to go K sectors further");
  }
  return Found(*lba);
}

}  // namespace

LbaChoice ParseLba(const std::string& text, const DiskMap& map) {
  const size_t plus = text.find('+');
  return plus == std::string::npos ? ParseSingle(text, map) : ParseSum(text, plus, map);
}

}  // namespace bootlens
