#pragma once
// The texts of number and date cells, and which number formats mark a number as a date or a time.

#include "sheets/sheet.h"

#include <optional>
#include <string>
#include <string_view>

namespace dropship {

// What a number format makes of a number: a plain number, a date (with or without a time of day)
// or a time of day alone.
enum class NumberFormatKind { Number, DateTime, Time };

// Excel's built-in formats by id: 14-22 and 45-47, and the East Asian ones 27-36 and 50-58.
NumberFormatKind builtInFormatKind(int formatId);
// A format code marks a date when its first section, without quoted texts, escaped characters and
// bracketed parts ([Red], [$-804]; but [h], [mm], [ss] count), holds y, m, d, h or s.
NumberFormatKind formatCodeKind(std::string_view formatCode);

// The shortest decimal digits that read back as the same double, never with an exponent:
// 13800138000 gives "13800138000", 2.5 gives "2.5", 1e20 gives "100000000000000000000".
std::string numberText(double value);

// A number as a spreadsheet shows it with 15 significant digits: "3.57568989187886E+17".
std::string roundedNumberText(double value);

// A serial day number (days since 1899-12-30, or since 1904-01-01 in the 1904 system, the fraction
// being the time of day) as "yyyy-MM-dd HH:mm:ss", or as "HH:mm:ss" when it holds no day (below
// 1); nothing for a number outside 0 .. 9999-12-31. Serials below 61 follow Excel's count, which
// holds 29 February 1900. The display format does not matter: a date-time shown as a date alone
// or as a time alone still holds both.
std::optional<std::string> serialDateText(double serial, bool date1904);

// The cell for a number shown in a format of the given kind: a date-time (or a time of day) for a
// date or time format, a rounded number for an integer of more than 15 digits, else its digits.
SheetCell numberCell(double value, bool date1904, NumberFormatKind kind);
// The same for a number as a workbook's XML writes it ("357568989187886123", "1.5E+17"): an
// integer written out whole keeps its own digits, however many.
SheetCell numberLiteralCell(std::string_view literal, bool date1904, NumberFormatKind kind);

// An ISO 8601 date-time text ("2016-01-28T10:05:03", with optional fraction or zone, or a date
// alone) as "yyyy-MM-dd HH:mm:ss"; nothing when it is not one.
std::optional<std::string> isoDateText(std::string_view text);

} // namespace dropship
