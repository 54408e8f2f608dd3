#pragma once
// Reading an order file of any of the three formats. The format is told by the file's first
// bytes (a zip archive is .xlsx, a compound file is .xls), so a file saved under the wrong name
// still reads; other files are read as comma-separated text when their name ends in .csv or .txt.

#include "sheets/sheet.h"

#include <filesystem>

namespace dropship {

SheetRead readSheetFile(const std::filesystem::path& file, ReadLimits limits = {});

} // namespace dropship
