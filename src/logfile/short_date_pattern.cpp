// SPDX-License-Identifier: Apache-2.0
#include "logfile/short_date_pattern.h"

#include <langinfo.h>

#include <array>
#include <cctype>

namespace bootlens {
namespace {

// Translates a strftime date format into a pattern in regional-settings notation and renders a
// date through such a pattern. ShortDatePatternFromStrftime walks the C format, sending plain
// characters through AppendLiteral and conversions through ConversionPattern;
// LocaleShortDatePattern feeds it the locale's own format. FormatShortDate walks a finished
// pattern in runs of one repeated character and hands day, month and year runs to DayText,
// MonthText and YearText. The two directions share no state but must agree on quoting: what
// AppendLiteral quotes, FormatShortDate has to unquote.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The pattern for one conversion character; `unpadded` for the "-" flag (%-d, %-m).
std::string_view ConversionPattern(char conversion, bool unpadded) {
  switch (conversion) {
    case 'd':
      return unpadded ? "d" : "dd";
    case 'e':
      return "d";
    case 'm':
      return unpadded ? "M" : "MM";
    case 'y':
      return "yy";
    case 'Y':
      return "yyyy";
    case 'b':
    case 'h':
      return "MMM";
    case 'B':
      return "MMMM";
    case 'a':
      return "ddd";
    case 'A':
      return "dddd";
    case 'D':
      return "MM/dd/yy";
    case 'F':
      return "yyyy-MM-dd";
    case 'n':
    case 't':
      return " ";
    case '%':
      return "%";
    // Only the conversion vanishes, the literals around it stay: "%H:%M" leaves ":".
    default:
      return "";
  }
}

void AppendLiteral(std::string& pattern, char c) {
  // Letters and quotes would read as pattern syntax: quote them.
  if (IsAsciiLetter(c)) {
    // Each letter gets its own pair of quotes, so " de " becomes " 'd''e' ". FormatShortDate reads
    // that as two quotations in a row, because it jumps past each closing quote before it looks
    // for the next opening one.
    pattern += '\'';
    pattern += c;
    pattern += '\'';
  } else if (c == '\'') {
    pattern += "''";  // an empty quotation stands for one quote
  } else {
    pattern += c;
  }
}

std::string StrftimeText(const char* format, const std::tm& time) {
  std::array<char, 128> buffer{};
  // strftime returns 0 when the text and its terminator do not fit into the buffer, which makes
  // the result an empty string.
  const size_t length = std::strftime(buffer.data(), buffer.size(), format, &time);
  return std::string(buffer.data(), length);
}

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string DayText(size_t run, const std::tm& time) {
  if (run == 1)
    return std::to_string(time.tm_mday);
  if (run == 2)
    return TwoDigits(time.tm_mday);
  // Three letters give the short name, four or more the full one.
  return StrftimeText(run == 3 ? "%a" : "%A", time);
}

std::string MonthText(size_t run, const std::tm& time) {
  const int month = time.tm_mon + 1;
  if (run == 1)
    return std::to_string(month);
  if (run == 2)
    return TwoDigits(month);
  return StrftimeText(run == 3 ? "%b" : "%B", time);
}

std::string YearText(size_t run, const std::tm& time) {
  const int year = time.tm_year + 1900;
  // For 2005 one letter gives "5", two give "05" and three or more give "2005".
  if (run == 1)
    return std::to_string(year % 100);
  if (run == 2)
    return TwoDigits(year % 100);
  return std::to_string(year);
}

}  // namespace

std::string ShortDatePatternFromStrftime(std::string_view c_format) {
  std::string pattern;
  for (size_t i = 0; i < c_format.size(); ++i) {
    if (c_format[i] != '%') {
      AppendLiteral(pattern, c_format[i]);
      continue;
    }
    bool unpadded = false;
    size_t j = i + 1;
    // Flags, a field width and the E and O modifiers change no date field.
    while (j < c_format.size() &&
           std::string_view("_-0^#").find(c_format[j]) != std::string_view::npos) {
      // Of the flags only "-" has an effect: "%-d" becomes "d" where "%d" becomes "dd".
      unpadded = unpadded || c_format[j] == '-';
      ++j;
    }
    while (j < c_format.size() && std::isdigit(static_cast<unsigned char>(c_format[j])))
      ++j;
    if (j < c_format.size() && (c_format[j] == 'E' || c_format[j] == 'O'))
      ++j;
    // A format that ends inside a conversion loses that conversion: "%d.%" gives "dd.".
    if (j >= c_format.size())
      break;
    pattern += ConversionPattern(c_format[j], unpadded);
    // Leaves i on the conversion character; the loop's own increment then steps past it.
    i = j;
  }
  return pattern;
}

std::string LocaleShortDatePattern() {
  // The string belongs to the C library and a later call may overwrite it, so it is converted at
  // once and not kept.
  return ShortDatePatternFromStrftime(nl_langinfo(D_FMT));
}

std::string FormatShortDate(std::string_view pattern, const std::tm& time) {
  std::string text;
  // The loop header does not advance i: each branch must move it on by at least one character, or
  // the loop would not end.
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // Quoted text up to the closing quote; two quotes in a row stand for one.
      const size_t close = pattern.find('\'', i + 1);
      if (close == i + 1) {
        text += '\'';
      } else {
        // Without a closing quote the rest of the pattern is taken as literal text.
        text += pattern.substr(i + 1,
                               (close == std::string_view::npos ? pattern.size() : close) - i - 1);
      }
      i = close == std::string_view::npos ? pattern.size() : close + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c)
      ++run;
    if (c == 'd') {
      text += DayText(run, time);
    } else if (c == 'M') {
      text += MonthText(run, time);
    } else if (c == 'y') {
      text += YearText(run, time);
    } else {
      text.append(run, c);
    }
    i += run;
  }
  return text;
}

}  // namespace bootlens
