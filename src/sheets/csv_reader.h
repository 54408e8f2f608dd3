#pragma once
// Order files as delimited text: the marketplace's comma-separated export, and the same saved by
// spreadsheets and other tools (UTF-8 with or without a byte-order mark, UTF-16, tab-separated).

#include "sheets/sheet.h"
#include "sheets/sheet_rows.h"

#include <string>
#include <string_view>

namespace dropship {

enum class TextEncoding { Gbk, Utf8, Utf16LittleEndian, Utf16BigEndian };

// A byte-order mark decides (UTF-8, UTF-16 LE or BE); otherwise bytes that are valid UTF-8 and hold
// a character beyond ASCII are UTF-8; otherwise GBK, the marketplace's own encoding.
TextEncoding detectTextEncoding(std::string_view bytes);
// The bytes as UTF-8, without their byte-order mark.
std::string textAsUtf8(std::string_view bytes, TextEncoding encoding);

// Every field becomes a text cell. A field in double quotes may hold the separator, line breaks
// and doubled quotes ("" for one); a field written ="…" (Excel's way of keeping digits as text)
// reads as the text inside the quotes; a quote inside an unquoted field is kept as it is. Lines
// end in CR LF, LF or CR. A quote left open runs to the end of the file. The separator is a tab
// when the first line holds a tab but no comma, else a comma.
Sheet readCsv(std::string_view bytes, ReadLimits limits = {});
// The same, row by row, as one sheet named after nothing.
void readCsvRows(std::string_view bytes, SheetRowSink& sink, ReadLimits limits = {});

} // namespace dropship
