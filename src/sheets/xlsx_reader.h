#pragma once
// The first worksheet of an Office Open XML workbook (.xlsx): the zip archive read with minizip,
// its parts with pugixml. Shared strings (rich text included), inline strings, numbers, booleans,
// errors and formula results are read; a number whose cell format is a date or time format
// becomes a date-time text.

#include "sheets/sheet.h"

#include <filesystem>

namespace dropship {

SheetRead readXlsx(const std::filesystem::path& file, ReadLimits limits = {});

} // namespace dropship
