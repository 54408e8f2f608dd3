#pragma once
// The worksheets of an Office Open XML workbook (.xlsx). Each worksheet's XML is parsed while it
// is unzipped and only the wanted columns are decoded, so reading needs little more memory than
// what the caller keeps. Shared strings (rich text included), inline strings, numbers, booleans,
// errors and formula results are read; a number in a date or time format becomes a date-time.

#include "sheets/sheet.h"
#include "sheets/sheet_rows.h"

#include <filesystem>

namespace dropship {

// Hands every worksheet to sink; the empty text, or why the workbook could not be read (Chinese).
std::string readXlsxRows(const std::filesystem::path& file, SheetRowSink& sink, ReadLimits limits = {},
                         const ReadControl& control = {});

// The first worksheet whole.
SheetRead readXlsx(const std::filesystem::path& file, ReadLimits limits = {});

} // namespace dropship
