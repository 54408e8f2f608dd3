#pragma once
// A table as CSV text for a spreadsheet: GBK, a caption line, CR LF after each line, written so that
// a spreadsheet opening it changes nothing. Quoting alone does not do that: LibreOffice and Excel
// turn a quoted 18-digit order number into 3.57568989187886E+17 and evaluate a field "=1+1". So a
// field of digits is written ="…" (a text to every spreadsheet), and a field that starts with '=',
// '+', '-', '@', a tab or a CR (which a spreadsheet takes for a formula) gets an apostrophe first;
// every other field is quoted, a quote doubled.

#include <string>
#include <vector>

namespace dropship {

// Captions in UTF-8, cells in GBK.
std::string tableCsv(const std::vector<std::string>& utf8Captions,
                     const std::vector<std::vector<std::string>>& gbkRows);

} // namespace dropship
