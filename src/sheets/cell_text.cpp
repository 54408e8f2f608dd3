#include "sheets/cell_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace dropship {

namespace {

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

std::optional<std::string> serialDateText(double serial, bool date1904, NumberFormatKind kind) {
    using namespace std::chrono;
    constexpr double kLastSerial = 2958466; // 10000-01-01 in the 1900 system
    if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial)
        return std::nullopt;
    const long long totalSeconds = std::llround(serial * 86400.0);
    const long long dayNumber = totalSeconds / 86400;
    const long long secondOfDay = totalSeconds % 86400;
    char text[80];
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    const int second = static_cast<int>(secondOfDay % 60);
    if (kind == NumberFormatKind::Time) {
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
        if (auto text = serialDateText(value, date1904, kind))
            return {std::move(*text), kind == NumberFormatKind::Time ? CellKind::Time : CellKind::DateTime};
    return {numberText(value), CellKind::Number};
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
