#pragma once
// A sheet read as bytes on a pipe: how dropship-xls-reader hands its answer to readXls.

#include "sheets/sheet.h"

#include <optional>
#include <string>
#include <string_view>

namespace dropship {

std::string encodeSheetRead(const SheetRead& read);
// Nothing on any inconsistency: a truncated answer, a cell outside what BIFF can address, an
// unknown kind.
std::optional<SheetRead> decodeSheetRead(std::string_view bytes);

} // namespace dropship
