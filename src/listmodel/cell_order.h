#pragma once
// The order in which a sorted list view shows cells: texts of digits by their value (so "9"
// before "10", and NO, order and mobile numbers sort as numbers), other texts byte for byte as
// GBK, which puts the common Chinese characters (GB2312 level 1) in pinyin order and dates
// written "YYYY-MM-DD hh:mm:ss" in time order. Empty cells come first.

#include <string_view>

namespace dropship {

// Negative, zero or positive as a sorts before, with or after b.
int compareCells(std::string_view a, std::string_view b);

} // namespace dropship
