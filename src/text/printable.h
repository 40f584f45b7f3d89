// Whether a character may be shown as it is: a look-up in the ranges that tools/unicode-ranges.py
// generates from the Unicode Character Database (printable_ranges.h), for code points and for code page
// 932's double-byte characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "printable_ranges.h"

namespace printable {

// The class of code point `c`; Class::Escaped for one in no range, and for anything above U+10FFFF.
constexpr Class classOf(char32_t c) {
  // Binary search for the last range that starts at or before `c`.
  std::size_t low = 0;
  std::size_t high = std::size(kRanges);
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (kRanges[middle].first <= c)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == 0) return Class::Escaped;
  const Range& r = kRanges[low - 1];
  return c <= r.last ? r.kind : Class::Escaped;
}

// Whether the code page 932 double-byte character `code` (lead byte << 8 | trail byte) is shown as it
// is. Needs a lead and a trail byte that make a double-byte character.
constexpr bool isShownCp932(std::uint16_t code) {
  std::size_t low = 0;
  std::size_t high = std::size(kCp932Ranges);
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (kCp932Ranges[middle].first <= code)
      low = middle + 1;
    else
      high = middle;
  }
  return low != 0 && code <= kCp932Ranges[low - 1].last;
}

// What the search above relies on, and what keeps the table small.
constexpr bool rangesAreSortedAndMerged() {
  for (std::size_t i = 0; i < std::size(kRanges); ++i) {
    const Range& r = kRanges[i];
    if (r.first > r.last || r.last > 0x10FFFF || r.kind == Class::Escaped) return false;
    if (i == 0) continue;
    const Range& before = kRanges[i - 1];
    if (before.last >= r.first) return false;
    if (before.last + 1 == r.first && before.kind == r.kind) return false;  // two rows that are one
  }
  return true;
}
static_assert(rangesAreSortedAndMerged(), "kRanges must be sorted, disjoint and merged");

constexpr bool cp932RangesAreSorted() {
  for (std::size_t i = 0; i < std::size(kCp932Ranges); ++i) {
    if (kCp932Ranges[i].first > kCp932Ranges[i].last) return false;
    if (i > 0 && kCp932Ranges[i - 1].last >= kCp932Ranges[i].first) return false;
  }
  return true;
}
static_assert(cp932RangesAreSorted(), "kCp932Ranges must be sorted and disjoint");

}  // namespace printable
