#pragma once
// The marketplace's order export as comma-separated text: GBK, or UTF-8 after a byte-order mark.

#include "sheets/sheet.h"

#include <string_view>

namespace dropship {

// Every field becomes a text cell. A field in double quotes may hold commas, line breaks and
// doubled quotes ("" for one); a field written ="…" (Excel's way of keeping digits as text) reads
// as the text inside the quotes; a quote inside an unquoted field is kept as it is. Lines end in
// CR LF, LF or CR. A quote left open runs to the end of the file.
Sheet readCsv(std::string_view bytes, ReadLimits limits = {});

} // namespace dropship
