#pragma once
// One worksheet as the order-file readers give it: the cells' texts in UTF-8, row by row from the
// sheet's first row and column by column from column A, each with the kind of value it held.

#include <cstdint>
#include <string>
#include <vector>

namespace dropship {

enum class CellKind : std::uint8_t {
    Text,
    Number,   // plain decimal digits: no exponent, no trailing ".0"
    DateTime, // "yyyy-MM-dd HH:mm:ss"
    Time,     // "HH:mm:ss": a time of day without a date
    Boolean,  // "TRUE" or "FALSE"
    Error,    // the error's text, such as "#N/A"
    // A number of more than 15 significant digits that the writer kept as a double, so its last
    // digits are lost: shown as a spreadsheet shows it ("3.57568989187886E+17"), never as a digit
    // string that would pass for an order number.
    RoundedNumber,
};

struct SheetCell {
    std::string text;
    CellKind kind = CellKind::Text;
};

struct Sheet {
    // rows[r][c] is the cell of sheet row r + 1, column c + 1. A row ends at its last cell with a
    // text; rows after the last one holding a text are left out, as a used range ends there.
    std::vector<std::vector<SheetCell>> rows;

    int rowCount() const { return static_cast<int>(rows.size()); }
    // The text of a cell (0-based), empty for a cell outside the rows.
    const std::string& text(int row, int column) const;
    // Sets a cell (0-based), growing the rows as needed.
    void set(int row, int column, SheetCell cell);
    // Drops the empty cells at the end of each row and the empty rows at the end.
    void trim();
};

// What a reader gives: the sheet, or why it could not be read (UTF-8, for the user).
struct SheetRead {
    Sheet sheet;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Readers drop the cells to the right of this many columns; Excel's own limit is 16384.
struct ReadLimits {
    int maxColumns = 16384;
};

} // namespace dropship
