// The .xlsx reader on workbooks written by libxlsxwriter and on raw parts in the shapes other
// writers produce.
#include "sheet_fixtures.h"
#include "sheets/xlsx_reader.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using namespace test;

class XlsxReaderTest : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
    // Declared after m_folder so that the folder exists when this path is built from it, since
    // members are initialized in declaration order.
    std::filesystem::path m_file = m_folder / "book.xlsx";
};

TEST_F(XlsxReaderTest, InlineStringsRichTextMissingReferencesAndPrefixes) {
    // The third argument is the shared-string table: index 0 joins its two runs and leaves out the
    // phonetic rPh text, and index 1 is a plain string. The cell without r in row 1 lands in
    // column C, after B1.
    writeRawXlsx(
        m_file,
        // Row 1: a shared string of two rich-text runs with a phonetic hint, an inline
        // string, a cell without a reference (the next column).
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>内联</t></is></c>"
        "<c t=\"s\"><v>1</v></c></row>"
        // Row 3 without r (row 2 missing): the row after the previous one.
        "<row r=\"3\"><c r=\"C3\" t=\"b\"><v>1</v></c><c r=\"D3\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"E3\" t=\"str\"><f>A1</f><v>formula_x000D_text</v></c></row>"
        "<row><c r=\"AA4\"><v>1.5E+3</v></c><c r=\"AB4\" t=\"d\"><v>2016-01-28T10:05:03</v></c>"
        "<c r=\"AC4\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> </t></is></c></row>",
        "<si><r><t>收货</t></r><r><rPr/><t>人</t></r><rPh><t>ignored</t></rPh></si><si><t>第二</t></si>");
    const SheetRead read = readXlsx(m_file);
    ASSERT_TRUE(read.ok()) << read.error;
    const Sheet& sheet = read.sheet;
    EXPECT_EQ(sheet.text(0, 0), "收货人");
    EXPECT_EQ(sheet.text(0, 1), "内联");
    EXPECT_EQ(sheet.text(0, 2), "第二");
    // No row 2 was written, so that row reads as empty.
    EXPECT_EQ(sheet.text(1, 0), "");
    EXPECT_EQ(sheet.text(2, 2), "TRUE");
    EXPECT_EQ(sheet.text(2, 3), "#N/A");
    // The _x000D_ escape in the cached formula result is decoded to a carriage return.
    EXPECT_EQ(sheet.text(2, 4), "formula\rtext");
    // Column AA is zero-based index 26 (A to Z take 0 to 25), and the value 1.5E+3 is written
    // without an exponent.
    EXPECT_EQ(sheet.text(3, 26), "1500");
    EXPECT_EQ(sheet.text(3, 27), "2016-01-28 10:05:03");
    EXPECT_EQ(sheet.text(3, 28), " ");
    // The row without r follows row 3, so it is row 4 and there are four rows in all.
    EXPECT_EQ(sheet.rowCount(), 4);
}

TEST_F(XlsxReaderTest, StylesMarkDatesAndThe1904System) {
    // Cell style 1 points at custom format 164, style 2 at built-in format 14 and style 3 at
    // built-in format 49. Only the first two are date formats.
    const std::string styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d h:mm\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf "
        "numFmtId=\"49\"/></cellXfs>";
    const std::string cells = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42397.420173611111</v></c>"
                              "<c r=\"B1\" s=\"2\"><v>42397</v></c><c r=\"C1\" s=\"3\"><v>13800138000</v></c>"
                              "<c r=\"D1\"><v>1234567890123456</v></c><c r=\"E1\" s=\"9\"><v>7</v></c></row>";
    writeRawXlsx(m_file, cells, {}, styles);
    SheetRead read = readXlsx(m_file);
    ASSERT_TRUE(read.ok()) << read.error;
    // The fraction .420173611 of a day is 36303 s, which is 10:05:03 on day 42397 of the 1900
    // system.
    EXPECT_EQ(read.sheet.text(0, 0), "2016-01-28 10:05:03");
    EXPECT_EQ(read.sheet.rows[0][0].kind, CellKind::DateTime);
    EXPECT_EQ(read.sheet.text(0, 1), "2016-01-28 00:00:00");
    // Format 49 is not a date, so the phone number stays plain digits.
    EXPECT_EQ(read.sheet.text(0, 2), "13800138000");
    // A 16-digit number with no style is printed in full, not in exponent form.
    EXPECT_EQ(read.sheet.text(0, 3), "1234567890123456");
    EXPECT_EQ(read.sheet.text(0, 4), "7"); // a style index the workbook does not have

    // The same cells again, with the workbook switched to the 1904 date system.
    writeRawXlsx(m_file, cells, {}, styles, "<workbookPr date1904=\"1\"/>");
    read = readXlsx(m_file);
    ASSERT_TRUE(read.ok()) << read.error;
    // Serial 42397 moves 1462 days later under 1904, from 2016-01-28 to 2020-01-29.
    EXPECT_EQ(read.sheet.text(0, 1), "2020-01-29 00:00:00");
}

// The fixture writes real cells through libxlsxwriter: text, numbers, and date-time or date-only
// serials.
TEST_F(XlsxReaderTest, WorkbookFromLibxlsxwriter) {
    writeXlsxFixture(m_file, {{text("订单编号"), text("订单创建时间"), text("联系手机")},
                              {number(1234567890123456.0), date(42397.420173611111), text("'13800138000")},
                              {text("3"), dateOnly(42397), number(13800138000.0)}});
    const SheetRead read = readXlsx(m_file);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.sheet.text(0, 1), "订单创建时间");
    EXPECT_EQ(read.sheet.text(1, 0), "1234567890123456");
    EXPECT_EQ(read.sheet.text(1, 1), "2016-01-28 10:05:03");
    // A text cell's leading apostrophe is kept as part of the text.
    EXPECT_EQ(read.sheet.text(1, 2), "'13800138000");
    EXPECT_EQ(read.sheet.text(2, 1), "2016-01-28 00:00:00");
    EXPECT_EQ(read.sheet.text(2, 2), "13800138000");
}

TEST_F(XlsxReaderTest, BrokenWorkbooksGiveReasons) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> parts;
    };
    const Case cases[] = {
        {"no workbook part", {{"hello.txt", "hi"}}},
        {"workbook without sheets",
         {{"xl/workbook.xml", "<workbook><sheets/></workbook>"},
          {"xl/_rels/workbook.xml.rels", "<Relationships/>"}}},
        {"sheet part missing",
         {{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels",
           "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"}}},
        {"sheet not XML",
         {{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels",
           "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
          {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}}},
    };
    // Each broken archive must both fail and leave the sheet with no rows, so a partial read is
    // never handed on.
    for (const Case& c : cases) {
        // Removing the file first means each case is written from nothing.
        std::filesystem::remove(m_file);
        writeZipFixture(m_file, c.parts);
        const SheetRead read = readXlsx(m_file);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.sheet.rows.empty()) << c.name;
    }
    // The bytes start like a zip archive but are not one, and they must still be refused.
    writeBytes(m_file, "PK\x03\x04 but not really a zip archive");
    EXPECT_FALSE(readXlsx(m_file).ok());
}

TEST_F(XlsxReaderTest, ColumnsPastTheLimitAreDropped) {
    // BZ is column 2·26+26 = 78 (index 77) and CA is 79 (index 78).
    writeRawXlsx(m_file, "<row r=\"1\"><c r=\"BZ1\"><v>1</v></c><c r=\"CA1\"><v>2</v></c></row>");
    ReadLimits limits;
    // With 78 columns allowed, BZ is kept and CA is dropped, leaving a row exactly 78 cells wide.
    limits.maxColumns = 78;
    const SheetRead read = readXlsx(m_file, limits);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.sheet.text(0, 77), "1");
    EXPECT_EQ(read.sheet.rows[0].size(), 78u);
}

// Found by fuzzing: the column of a long reference was counted past the int's range. MWLQKXA is
// 2^32 + 5: counted with a wrap it read as column E; it names no column of a sheet and is dropped.
TEST_F(XlsxReaderTest, ReferencesBeyondTheLastColumnAreDropped) {
    // The long run of P letters before XFD (the last column of a sheet) also lies past every
    // column, so both cells after A1 are dropped.
    writeRawXlsx(m_file, "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"MWLQKXA1\"><v>2</v></c>"
                         "<c r=\"PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPXFD1\"><v>3</v></c></row>");
    const SheetRead read = readXlsx(m_file);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.sheet.rowCount(), 1);
    EXPECT_EQ(read.sheet.rows[0].size(), 1u);
    EXPECT_EQ(read.sheet.text(0, 0), "1");
}

// Row numbers beyond what a sheet holds, and the rows without a number after them, are left out
// without counting past the int's range.
TEST_F(XlsxReaderTest, RowNumbersBeyondTheLastRowAreDropped) {
    // Row 2147483647 is the int maximum and lies past a sheet's rows. The unnumbered row after it
    // would be one past that, and the negative row is invalid. Only rows 1 and 2 remain, read in
    // that order.
    writeRawXlsx(m_file, "<row r=\"1\"><c><v>1</v></c></row><row r=\"2147483647\"><c><v>2</v></c></row>"
                         "<row><c><v>3</v></c></row><row r=\"-2147483648\"><c><v>4</v></c></row>"
                         "<row r=\"2\"><c><v>5</v></c></row>");
    const SheetRead read = readXlsx(m_file);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.sheet.rowCount(), 2);
    EXPECT_EQ(read.sheet.text(0, 0), "1");
    EXPECT_EQ(read.sheet.text(1, 0), "5");
}

} // namespace
} // namespace dropship
