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
        NumberFormatKind kind;
        const char* expected;
    };
    const Case cases[] = {
        {42397.420173611111, false, NumberFormatKind::DateTime, "2016-01-28 10:05:03"},
        {42397.0, false, NumberFormatKind::DateTime, "2016-01-28 00:00:00"},
        {42397.99999999, false, NumberFormatKind::DateTime, "2016-01-29 00:00:00"}, // rounds to the second
        {1.0, false, NumberFormatKind::DateTime, "1900-01-01 00:00:00"},
        {59.0, false, NumberFormatKind::DateTime, "1900-02-28 00:00:00"},
        {60.0, false, NumberFormatKind::DateTime, "1900-02-29 00:00:00"},
        {61.0, false, NumberFormatKind::DateTime, "1900-03-01 00:00:00"},
        {40935.0, true, NumberFormatKind::DateTime, "2016-01-28 00:00:00"},
        {0.5, false, NumberFormatKind::Time, "12:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialDateText(c.serial, c.date1904, c.kind).value_or("none"), c.expected) << c.serial;
    EXPECT_FALSE(serialDateText(-1, false, NumberFormatKind::DateTime));
    EXPECT_FALSE(serialDateText(3e6, false, NumberFormatKind::DateTime));
}

TEST(NumberCell, OutOfRangeDateStaysANumber) {
    const SheetCell cell = numberCell(-5, false, NumberFormatKind::DateTime);
    EXPECT_EQ(cell.text, "-5");
    EXPECT_EQ(cell.kind, CellKind::Number);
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
