// Texts of number and date cells, and the formats that mark dates.
#include "sheets/cell_text.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

TEST(NumberText, PlainDigitsWithoutExponentOrTrailingZero) {
    const std::pair<double, const char*> cases[] = {
        {13800138000.0, "13800138000"},
        {1234567890123456.0, "1234567890123456"},
        {2.5, "2.5"},
        {-7.0, "-7"},
        {0.0, "0"},
        {1e20, "100000000000000000000"},
        {0.1, "0.1"},
        {123.0, "123"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(numberText(value), expected) << value;
}

TEST(SerialDateText, SerialsAsDateTimes) {
    struct Case {
        double serial;
        bool date1904;
        const char* expected;
    };
    const Case cases[] = {
        {42397.420173611111, false, "2016-01-28 10:05:03"},
        {42397.0, false, "2016-01-28 00:00:00"},
        {42397.99999999, false, "2016-01-29 00:00:00"}, // rounds to the second
        {1.0, false, "1900-01-01 00:00:00"},
        {59.0, false, "1900-02-28 00:00:00"},
        {60.0, false, "1900-02-29 00:00:00"},
        {61.0, false, "1900-03-01 00:00:00"},
        {40935.0, true, "2016-01-28 00:00:00"},
        {40935.420173611111, true, "2016-01-28 10:05:03"},
        {0.5, false, "12:00:00"}, // no day: a time of day alone
        {0.420173611111, true, "10:05:03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialDateText(c.serial, c.date1904).value_or("none"), c.expected) << c.serial;
    EXPECT_FALSE(serialDateText(-1, false));
    EXPECT_FALSE(serialDateText(3e6, false));
}

// Whatever a format shows of a date-time, the cell keeps its date and its time: a date-time shown
// as a date alone or as a time alone once lost its time of day or its date on the way in.
TEST(NumberCell, DateTimesKeepDateAndTimeWhateverTheFormatShows) {
    struct Case {
        double serial;
        NumberFormatKind kind;
        const char* text;
        CellKind cellKind;
    };
    const Case cases[] = {
        {42397.420173611111, NumberFormatKind::DateTime, "2016-01-28 10:05:03", CellKind::DateTime},
        {42397.420173611111, NumberFormatKind::Time, "2016-01-28 10:05:03", CellKind::DateTime},
        {0.420173611111, NumberFormatKind::Time, "10:05:03", CellKind::Time},
        {0.420173611111, NumberFormatKind::DateTime, "10:05:03", CellKind::Time},
        {42397.420173611111, NumberFormatKind::Number, "42397.42017361111", CellKind::Number},
    };
    for (const Case& c : cases) {
        const SheetCell cell = numberCell(c.serial, false, c.kind);
        EXPECT_EQ(cell.text, c.text) << c.serial;
        EXPECT_EQ(cell.kind, c.cellKind) << c.serial;
    }
}

TEST(NumberCell, OutOfRangeDateStaysANumber) {
    const SheetCell cell = numberCell(-5, false, NumberFormatKind::DateTime);
    EXPECT_EQ(cell.text, "-5");
    EXPECT_EQ(cell.kind, CellKind::Number);
}

// An integer of more than 15 digits that a spreadsheet rounded is shown as a spreadsheet shows
// it, never as digits that would pass for an order number; one written out whole keeps its digits.
TEST(NumberCell, LongIntegers) {
    struct Case {
        const char* literal;
        const char* text;
        CellKind kind;
    };
    const Case cases[] = {
        {"3575689891878861234", "3575689891878861234", CellKind::Number}, // 19 digits, written whole
        {"357568989187886123", "357568989187886123", CellKind::Number},
        {"357568989187886000", "3.57568989187886E+17", CellKind::RoundedNumber}, // zeros past 15 digits
        {"3.57568989187886E+17", "3.57568989187886E+17", CellKind::RoundedNumber},
        {"3.5756898918788602E+17", "3.57568989187886E+17", CellKind::RoundedNumber},
        {"1.234567890123456E+15", "1234567890123456", CellKind::Number}, // below 2^53: exact
        {"1.2345678901234E+15", "1.2345678901234E+15", CellKind::RoundedNumber},
        {"3.5E+17", "3.5E+17", CellKind::RoundedNumber},
        {"13800138000", "13800138000", CellKind::Number},
        {"1.3800138E10", "13800138000", CellKind::Number},
        {"-2.5", "-2.5", CellKind::Number},
        {"abc", "abc", CellKind::Text},
    };
    for (const Case& c : cases) {
        const SheetCell cell = numberLiteralCell(c.literal, false, NumberFormatKind::Number);
        EXPECT_EQ(cell.text, c.text) << c.literal;
        EXPECT_EQ(cell.kind, c.kind) << c.literal;
    }
    EXPECT_EQ(numberCell(357568989187886123.0, false, NumberFormatKind::Number).kind,
              CellKind::RoundedNumber);
    EXPECT_EQ(numberCell(1234567890123456.0, false, NumberFormatKind::Number).text, "1234567890123456");
}

TEST(FormatKind, BuiltInAndCustomFormats) {
    EXPECT_EQ(builtInFormatKind(14), NumberFormatKind::DateTime);
    EXPECT_EQ(builtInFormatKind(22), NumberFormatKind::DateTime);
    EXPECT_EQ(builtInFormatKind(31), NumberFormatKind::DateTime); // yyyy"年"m"月"d"日" in Chinese Excel
    EXPECT_EQ(builtInFormatKind(20), NumberFormatKind::Time);
    EXPECT_EQ(builtInFormatKind(0), NumberFormatKind::Number);
    EXPECT_EQ(builtInFormatKind(49), NumberFormatKind::Number); // "@"

    const std::pair<const char*, NumberFormatKind> codes[] = {
        {"yyyy-mm-dd hh:mm:ss", NumberFormatKind::DateTime},
        {"yyyy\"年\"m\"月\"d\"日\"", NumberFormatKind::DateTime},
        {"[$-804]yyyy/m/d", NumberFormatKind::DateTime},
        {"mmm-yy", NumberFormatKind::DateTime},
        {"h:mm", NumberFormatKind::Time},
        {"mm:ss", NumberFormatKind::Time},
        {"[h]:mm", NumberFormatKind::Time},
        {"[Red]0.00", NumberFormatKind::Number}, // the "d" of Red is no day
        {"0.00\"days\"", NumberFormatKind::Number},
        {"#,##0;[Red]-#,##0", NumberFormatKind::Number},
        {"General", NumberFormatKind::Number},
        {"@", NumberFormatKind::Number},
        {"0.00E+00", NumberFormatKind::Number},
        {"\\d0", NumberFormatKind::Number},
    };
    for (const auto& [code, kind] : codes)
        EXPECT_EQ(formatCodeKind(code), kind) << code;
}

TEST(IsoDateText, DateCellsOfTypeD) {
    EXPECT_EQ(isoDateText("2016-01-28T10:05:03").value_or(""), "2016-01-28 10:05:03");
    EXPECT_EQ(isoDateText("2016-01-28T10:05:03.250Z").value_or(""), "2016-01-28 10:05:03");
    EXPECT_EQ(isoDateText("2016-01-28").value_or(""), "2016-01-28 00:00:00");
    EXPECT_FALSE(isoDateText("2016-02-30"));
    EXPECT_FALSE(isoDateText("yesterday"));
}

} // namespace
} // namespace dropship
