// The comma-separated reader: quoting, ="…" cells, line ends and the two encodings.
#include "sheets/csv_reader.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// Flattens a sheet to its cell texts, row by row, so each test compares only what the reader kept.
// An empty row the reader returns stays as an empty inner vector, which is why the "empty line"
// case expects {} between two rows.
std::vector<std::vector<std::string>> texts(const Sheet& sheet) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : sheet.rows) {
        out.emplace_back();
        for (const auto& cell : row)
            out.back().push_back(cell.text);
    }
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

// Each case carries a name so that a failed expectation says which quoting rule broke. For
// example, "\"ab\"cd" reads as abcd because text after a closing quote is appended to the field.
TEST(CsvReader, QuotingCases) {
    struct Case {
        const char* name;
        std::string input;
        Rows expected;
    };
    const Case cases[] = {
        {"plain", "a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"comma and quote inside quotes", "\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
        {"line break inside quotes", "\"line1\r\nline2\",z\n", {{"line1\r\nline2", "z"}}},
        {"equals-quoted keeps digits as text",
         "=\"0012345678901234567\",=\"a,b\"\n",
         {{"0012345678901234567", "a,b"}}},
        {"quote inside unquoted field", "5\"inch,b\n", {{"5\"inch", "b"}}},
        {"lone LF and CR line ends", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"empty fields and an empty line", "a,,c\n\n,b\n", {{"a", "", "c"}, {}, {"", "b"}}},
        {"open quote runs to the end", "\"abc,def\nghi", {{"abc,def\nghi"}}},
        {"trailing empty lines are no rows", "a\n\n\n", {{"a"}}},
        {"text after closing quote", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"apostrophe stays", "'13800138000\n", {{"'13800138000"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(readCsv(c.input)), c.expected) << c.name;
}

// The same header and row, once as GBK bytes and once as UTF-8 behind a byte-order mark, must both
// read back as identical UTF-8 texts. So the reader tells the two encodings apart without being
// told.
TEST(CsvReader, GbkAndUtf8WithByteOrderMark) {
    const std::string utf8 = "订单编号,收货人姓名\n1,张三\n";
    const Rows expected{{"订单编号", "收货人姓名"}, {"1", "张三"}};
    EXPECT_EQ(texts(readCsv(utf8ToGbk(utf8))), expected);
    EXPECT_EQ(texts(readCsv("\xEF\xBB\xBF" + utf8)), expected);
}

// With maxColumns at 2, the four-field line keeps its first two fields, and the row itself is
// still read.
TEST(CsvReader, ColumnsPastTheLimitAreDropped) {
    ReadLimits limits;
    limits.maxColumns = 2;
    EXPECT_EQ(texts(readCsv("a,b,c,d\n", limits)), (Rows{{"a", "b"}}));
}

// Digits and a date-time string alike come back with kind Text.
TEST(CsvReader, EveryCellIsText) {
    const Sheet sheet = readCsv("12,2016-01-28 10:05:03\n");
    ASSERT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.rows[0][0].kind, CellKind::Text);
    EXPECT_EQ(sheet.rows[0][1].kind, CellKind::Text);
}

} // namespace
} // namespace dropship
