#pragma once
// A spreadsheet formula moved by some rows and columns, as a spreadsheet moves a formula it copies:
// relative references follow, absolute ones ($A$1) stay. A workbook stores a column of like
// formulas once, in its first cell, and gives the others only their distance from it; when that
// first cell is overwritten, the others need their own text.

#include <string>
#include <string_view>

namespace dropship {

// References moved off the sheet become #REF!, as they do in a spreadsheet. Strings, sheet names,
// function names, defined names, error values and bracketed (table or external) parts are kept.
std::string shiftFormula(std::string_view formula, int rows, int columns);

} // namespace dropship
