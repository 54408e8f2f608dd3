#include "sheets/cell_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace dropship {

namespace {

// A spreadsheet keeps 15 significant digits of a number: an integer of more digits whose digits
// past the 15th are zeros was rounded on its way in, and one past 2^53 cannot even be held whole
// by the double a workbook stores. Below 2^53 a 16-digit integer with its own last digit is exact.
bool isRoundedInteger(double value) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude < 1e15 || std::trunc(value) != value)
        return false;
    if (magnitude >= 9007199254740992.0)
        return true;
    std::string digits = numberText(magnitude);
    while (digits.ends_with('0'))
        digits.pop_back();
    return digits.size() <= 15;
}

std::string dateTimeText(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

} // namespace

NumberFormatKind builtInFormatKind(int formatId) {
    if ((formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47))
        return NumberFormatKind::Time;
    if ((formatId >= 14 && formatId <= 17) || formatId == 22 || (formatId >= 27 && formatId <= 36) ||
        (formatId >= 50 && formatId <= 58))
        return NumberFormatKind::DateTime;
    return NumberFormatKind::Number;
}

NumberFormatKind formatCodeKind(std::string_view formatCode) {
    bool date = false;
    bool time = false;
    bool month = false; // "m" is the minutes next to h or s, else the month: decided at the end
    for (std::size_t i = 0; i < formatCode.size(); ++i) {
        const char c = formatCode[i];
        if (c == ';')
            break; // only the first section, the one for positive numbers
        if (c == '"') {
            const std::size_t end = formatCode.find('"', i + 1);
            if (end == std::string_view::npos)
                break;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is shown (or padded) as it is
        } else if (c == '[') {
            const std::size_t end = formatCode.find(']', i + 1);
            if (end == std::string_view::npos)
                break;
            // Elapsed time ([h], [mm], [ss]) is a time; colours and locales are not.
            const std::string_view inside = formatCode.substr(i + 1, end - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
                time = true;
            i = end;
        } else {
            const int lower = std::tolower(static_cast<unsigned char>(c));
            date = date || lower == 'y' || lower == 'd';
            time = time || lower == 'h' || lower == 's';
            month = month || lower == 'm';
        }
    }
    if (date || (month && !time))
        return NumberFormatKind::DateTime;
    return time ? NumberFormatKind::Time : NumberFormatKind::Number;
}

std::string numberText(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
    if (value == 0)
        return "0";
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::string roundedNumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.14E", value);
    std::string out(text);
    // "3.50000000000000E+17" is shown "3.5E+17": the mantissa without its trailing zeros, and
    // the exponent without leading zeros as a spreadsheet writes it.
    const std::size_t e = out.find('E');
    std::string mantissa = out.substr(0, e);
    while (mantissa.ends_with('0'))
        mantissa.pop_back();
    if (mantissa.ends_with('.'))
        mantissa.pop_back();
    std::string exponent = out.substr(e + 2);
    while (exponent.size() > 2 && exponent.front() == '0')
        exponent.erase(0, 1);
    return mantissa + "E" + out[e + 1] + exponent;
}

std::optional<std::string> serialDateText(double serial, bool date1904) {
    using namespace std::chrono;
    constexpr double kLastSerial = 2958466; // 10000-01-01 in the 1900 system
    if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial)
        return std::nullopt;
    const long long totalSeconds = std::llround(serial * 86400.0);
    const long long dayNumber = totalSeconds / 86400;
    const long long secondOfDay = totalSeconds % 86400;
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    const int second = static_cast<int>(secondOfDay % 60);
    if (serial < 1) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
        return std::string(text);
    }
    // Serial 1 is 1900-01-01 and Excel counts a 29 February 1900 (serial 60) that never was; from
    // serial 61 on, serials are plain day counts from 1899-12-30.
    sys_days epoch = sys_days{1899y / December / 30};
    if (date1904) {
        epoch = sys_days{1904y / January / 1};
    } else if (dayNumber == 60) {
        return dateTimeText(1900, 2, 29, hour, minute, second);
    } else if (dayNumber < 60) {
        epoch = sys_days{1899y / December / 31};
    }
    const year_month_day date{epoch + days{dayNumber}};
    if (static_cast<int>(date.year()) > 9999)
        return std::nullopt;
    return dateTimeText(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                        static_cast<unsigned>(date.day()), hour, minute, second);
}

SheetCell numberCell(double value, bool date1904, NumberFormatKind kind) {
    if (kind != NumberFormatKind::Number)
        if (auto text = serialDateText(value, date1904)) {
            const CellKind kind = value < 1 ? CellKind::Time : CellKind::DateTime;
            return {std::move(*text), kind};
        }
    if (isRoundedInteger(value))
        return {roundedNumberText(value), CellKind::RoundedNumber};
    return {numberText(value), CellKind::Number};
}

SheetCell numberLiteralCell(std::string_view literal, bool date1904, NumberFormatKind kind) {
    double value = 0;
    const char* end = literal.data() + literal.size();
    const auto parsed = std::from_chars(literal.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return {std::string(literal), CellKind::Text};
    if (kind != NumberFormatKind::Number)
        return numberCell(value, date1904, kind);
    std::string_view digits = literal;
    if (digits.starts_with('-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return numberCell(value, date1904, kind); // a fraction or an exponent
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // Written out whole: its own digits, unless everything past the 15th is a zero, which is how a
    // program prints the double it rounded ("357568989187886000").
    if (digits.size() > 15 && digits.find_first_not_of('0', 15) == std::string_view::npos)
        return {roundedNumberText(value), CellKind::RoundedNumber};
    return {std::string(literal), CellKind::Number};
}

std::optional<std::string> isoDateText(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return std::nullopt;
    if (copy.size() > 10 && (copy[10] == 'T' || copy[10] == ' ')) {
        int timeUsed = 0;
        if (std::sscanf(copy.c_str() + 11, "%2d:%2d%n", &hour, &minute, &timeUsed) != 2)
            return std::nullopt;
        std::sscanf(copy.c_str() + 11 + timeUsed, ":%2d", &second);
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return dateTimeText(year, static_cast<unsigned>(month), static_cast<unsigned>(day), hour, minute, second);
}

} // namespace dropship
