#pragma once
// The first worksheet of a legacy Excel workbook (.xls, BIFF) through FreeXL.

#include "sheets/sheet.h"

#include <filesystem>

namespace dropship {

SheetRead readXls(const std::filesystem::path& file, ReadLimits limits = {});

} // namespace dropship
