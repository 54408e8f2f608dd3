#pragma once
// Cell references of a worksheet ("AB12"): column letters, then the row number from 1.

#include <string>
#include <string_view>
#include <utility>

namespace dropship {

inline constexpr int kSheetColumns = 16384; // A to XFD
inline constexpr int kSheetRows = 1048576;

// Column and row (0-based) of a reference such as "AB12"; -1 for a part that is missing or that
// no sheet can hold.
std::pair<int, int> parseReference(std::string_view reference);

// Column letters of a 0-based column ("A", "Z", "AA", ...).
std::string columnLetters(int column);
// "B3" for row 2, column 1 (0-based).
std::string referenceText(int row, int column);

} // namespace dropship
