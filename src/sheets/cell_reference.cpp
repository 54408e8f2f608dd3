/*
 * Converts between cell references and 0-based column and row numbers: parseReference reads
 * leading capital letters as a base-26 column and the digits after them as the row, and
 * referenceText builds the text back through columnLetters.
 */
#include "sheets/cell_reference.h"

#include <charconv>

namespace dropship {

std::pair<int, int> parseReference(std::string_view reference) {
    int column = 0;
    std::size_t i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
        // Letters past the last column are read but not counted: the count would overflow.
        if (column <= kSheetColumns)
            column = column * 26 + (reference[i] - 'A' + 1);
    int row = 0;
    const char* digits = reference.data() + i;
    const char* end = reference.data() + reference.size();
    if (std::from_chars(digits, end, row).ec != std::errc())
        row = 0;
    return {i == 0 || column > kSheetColumns ? -1 : column - 1, row >= 1 ? row - 1 : -1};
}

std::string columnLetters(int column) {
    std::string letters;
    // Each letter is the remainder of rest - 1, with no zero digit: column 27 gives rest 28 and
    // letter B, then rest 1 and letter A, so "AB".
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

std::string referenceText(int row, int column) {
    return columnLetters(column) + std::to_string(row + 1);
}

} // namespace dropship
