#pragma once
// Writing one worksheet as a new .xlsx workbook with libxlsxwriter.

#include "sheets/sheet.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

// The part of the sheet whose cells are written as text: every cell of the first rows, in the
// first columns, gets the number format "@" and its text as a string (an empty one becomes a blank
// cell in that format), so a long digit string stays the same characters. Other cells keep their
// kind: numbers as numbers, date-times as dates, booleans as booleans, the rest as strings.
struct TextArea {
    int rows = 0;
    int columns = 0;
};

// A cell holds at most this many characters; a longer text is cut there.
inline constexpr std::size_t kMaxCellCharacters = 32767;

struct XlsxWrite {
    std::string error;        // why the file could not be written (Chinese); empty when it was
    std::vector<int> cutRows; // sheet rows (0-based) with a cell cut at kMaxCellCharacters
    bool ok() const { return error.empty(); }
};

// Writes file (created or truncated). Rows are written in order with constant memory, so a large
// sheet needs no more than one row.
XlsxWrite writeXlsx(const std::filesystem::path& file, const Sheet& sheet, TextArea textArea);

// The first kMaxCellCharacters characters of a UTF-8 text (all of it when it is not longer).
std::string_view cellTextWithinLimit(std::string_view utf8);

// Why libxlsxwriter could not do something, in the owner's words.
std::string xlsxWriterErrorText(int error);

} // namespace dropship
