// One description of a sheet written as .xlsx, .xls and both kinds of .csv reads back the same
// through readSheetFile; files that are no spreadsheet are refused with a reason.
#include "sheet_fixtures.h"
#include "sheets/sheet_file.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using namespace test;

class SheetFileTest : public ::testing::TestWithParam<FixtureFormat> {
  protected:
    TemporaryFolder m_folder;
    std::filesystem::path file() const { return m_folder / (std::string("orders") + GetParam().extension); }
};

TEST_P(SheetFileTest, SameTextsInEveryFormat) {
    const FixtureRows rows{
        {text("订单编号"), text("收货人姓名"), text("订单创建时间"), text("宝贝标题 "), text("联系手机")},
        {number(1234567890123456.0), text("张三"), date(42397.420173611111), text("连衣裙, \"新款\""),
         text("'13800138000")},
        {},
        {text("12"), FixtureCell{}, dateOnly(42398), text("第二行"), number(13800138000.0)},
    };
    GetParam().write(file(), rows);
    const SheetRead read = readSheetFile(file());
    ASSERT_TRUE(read.ok()) << read.error;
    const Sheet& sheet = read.sheet;
    ASSERT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.text(0, 0), "订单编号");
    EXPECT_EQ(sheet.text(0, 3), "宝贝标题 ");
    EXPECT_EQ(sheet.text(1, 0), "1234567890123456");
    EXPECT_EQ(sheet.text(1, 1), "张三");
    EXPECT_EQ(sheet.text(1, 2), "2016-01-28 10:05:03");
    EXPECT_EQ(sheet.text(1, 3), "连衣裙, \"新款\"");
    EXPECT_EQ(sheet.text(1, 4), "'13800138000");
    EXPECT_TRUE(sheet.rows[2].empty());
    EXPECT_EQ(sheet.text(3, 1), "");
    EXPECT_EQ(sheet.text(3, 2), "2016-01-29 00:00:00");
    EXPECT_EQ(sheet.text(3, 4), "13800138000");
}

TEST_P(SheetFileTest, HeaderRowOnly) {
    GetParam().write(file(), {{text("订单编号"), text("收货人姓名")}});
    const SheetRead read = readSheetFile(file());
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.sheet.rowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetFileTest, ::testing::ValuesIn(kFixtureFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class SheetFileRefusals : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
};

TEST_F(SheetFileRefusals, FilesThatAreNoSpreadsheet) {
    writeBytes(m_folder / "notes.docx", "hello");
    writeBytes(m_folder / "fake.xls", "<html><table><tr><td>1</td></tr></table></html>");
    writeBytes(m_folder / "broken.xlsx", "PK\x03\x04garbage");
    writeBytes(m_folder / "broken.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "garbage");
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {"", "没有指定文件"},
        {m_folder / "missing.xlsx", "文件不存在"},
        {m_folder.path(), "不是文件"},
        {m_folder / "notes.docx", "不是Excel工作簿或CSV文件"},
        {m_folder / "fake.xls", nullptr},
        {m_folder / "broken.xlsx", nullptr},
        {m_folder / "broken.xls", nullptr},
    };
    for (const auto& [file, reason] : cases) {
        const SheetRead read = readSheetFile(file);
        EXPECT_FALSE(read.ok()) << file;
        if (reason) {
            EXPECT_EQ(read.error, reason) << file;
        }
    }
}

// A file shorter than the eight bytes of the format probe once read as an empty sheet without a
// word: the probe had ended the stream, so reading it again from its start read nothing.
TEST_F(SheetFileRefusals, TextFilesShorterThanTheProbeAreRead) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a,b\n1,2", {"a", "1"}}, {"x", {"x"}}, {"1\r\n2", {"1", "2"}}};
    for (const auto& [bytes, firstColumn] : cases) {
        writeBytes(m_folder / "short.csv", bytes);
        const SheetRead read = readSheetFile(m_folder / "short.csv");
        ASSERT_TRUE(read.ok()) << read.error;
        ASSERT_EQ(read.sheet.rowCount(), static_cast<int>(firstColumn.size())) << bytes;
        for (std::size_t row = 0; row < firstColumn.size(); ++row)
            EXPECT_EQ(read.sheet.text(static_cast<int>(row), 0), firstColumn[row]) << bytes;
    }
    writeBytes(m_folder / "empty.csv", "");
    EXPECT_EQ(readSheetFile(m_folder / "empty.csv").error, "文件是空的");
}

TEST_F(SheetFileRefusals, FormatIsToldByContentNotName) {
    writeXlsxFixture(m_folder / "really-xlsx.xls", {{text("订单编号")}, {text("1")}});
    const SheetRead read = readSheetFile(m_folder / "really-xlsx.xls");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.sheet.text(1, 0), "1");
}

} // namespace
} // namespace dropship
