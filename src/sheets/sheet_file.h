#pragma once
// Reading an order file of any of its formats. The format is told by the file's first bytes (a
// zip archive is .xlsx, a compound file is .xls or a password-protected workbook of either kind),
// so a file saved under the wrong name still reads; other files are read as delimited text when
// their name ends in .csv or .txt.

#include "sheets/sheet.h"
#include "sheets/sheet_rows.h"

#include <filesystem>

namespace dropship {

// Every worksheet row by row; the empty text, or why the file cannot be read (Chinese, for the
// owner, without a library's codes).
std::string readSheetFileRows(const std::filesystem::path& file, SheetRowSink& sink, ReadLimits limits = {},
                              const ReadControl& control = {});

// The first worksheet whole.
SheetRead readSheetFile(const std::filesystem::path& file, ReadLimits limits = {});

} // namespace dropship
