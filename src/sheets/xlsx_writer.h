#pragma once
// Writing one worksheet as a new .xlsx workbook with libxlsxwriter.

#include "sheets/sheet.h"

#include <filesystem>
#include <string>

namespace dropship {

// The part of the sheet whose cells are written as text: every cell of the first rows, in the
// first columns, gets the number format "@" and its text as a string (an empty one becomes a blank
// cell in that format), so a long digit string stays the same characters. Other cells keep their
// kind: numbers as numbers, date-times as dates, booleans as booleans, the rest as strings.
struct TextArea {
    int rows = 0;
    int columns = 0;
};

// Writes file (created or truncated) and returns the empty text, or why it could not (UTF-8).
// Rows are written in order with constant memory, so a large sheet needs no more than one row.
std::string writeXlsx(const std::filesystem::path& file, const Sheet& sheet, TextArea textArea);

} // namespace dropship
