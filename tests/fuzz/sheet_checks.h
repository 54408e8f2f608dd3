#pragma once
// What every order-file reader's sheet must hold, whatever the file: the column limit kept, an
// error text in UTF-8, rows trimmed as documented, the sheet carried over the reader's pipe
// unchanged, and its import into the sales list one row per data row with no NUL byte in any cell.

#include "sheets/sheet.h"

#include <string_view>

namespace dropship::fuzz {

void checkSheet(const SheetRead& read, const ReadLimits& limits, std::string_view what);

// Whether every row ends at its last cell with a text (an empty row stands for a row without one)
// and the last row holds a text.
bool rowsTrimmed(const Sheet& sheet);

// Whether the sheet comes over the .xls reader's pipe unchanged (an empty cell reads back as text).
bool carriedUnchanged(const SheetRead& read);

// The import appends one sales row per data row when the first row names the order number column,
// none otherwise, each with the sheet's order number, and no cell holding a NUL byte.
void checkImport(const Sheet& sheet, std::string_view what);

} // namespace dropship::fuzz
