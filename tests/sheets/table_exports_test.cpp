// The preview and journal exports read back by LibreOffice: an 18-digit order number stays its 18
// characters and a buyer's "=1+1" is never evaluated, in the workbook and in the CSV.
#include "independent_writers.h"
#include "sheet_fixtures.h"
#include "sheets/csv_reader.h"
#include "sheets/xlsx_reader.h"
#include "sheets/xlsx_writer.h"
#include "shipping/table_csv.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using namespace test;

// Eight captions, one for each entry of kCells; both tests use the same column index into the two
// lists.
const std::vector<std::string> kCaptions{"订单号", "收件人", "手机号", "备注",
                                         "金额",   "编号",   "地址",   "留言"};
// A spreadsheet would change each of these cells if it typed them: the 18-digit number as a
// number, "0012" losing its zeros, the four starting with =, +, - or @ as formulas, and the comma
// and the quotes splitting or ending a CSV field.
const std::vector<std::string> kCells{"357568989187886123", "=1+1",      "+86 138", "@SUM(1)", "-5+2", "0012",
                                      "张三,李四",          "say \"hi\""};

TEST(TableExports, CsvThatASpreadsheetCannotBend) {
    TemporaryFolder folder;
    std::vector<std::string> gbk;
    // tableCsv takes GBK cells, so its CSV comes out in GBK and is turned back into UTF-8 before
    // LibreOffice reads it.
    for (const std::string& cell : kCells)
        gbk.push_back(utf8ToGbk(cell));
    const std::string csv = tableCsv(kCaptions, {gbk});
    const std::filesystem::path file = folder / "table.csv";
    writeBytes(file, gbkToUtf8(csv)); // LibreOffice is told UTF-8 below; the fields are what matter
    std::string output;
    const std::filesystem::path opened = convertWithLibreOffice(
        file, "xlsx:Calc MS Excel 2007 XML", folder / "lo", output, "Text - txt - csv (StarCalc):44,34,76");
    ASSERT_FALSE(opened.empty()) << output;
    const SheetRead read = readXlsx(opened);
    ASSERT_TRUE(read.ok()) << read.error;
    // Row 0 holds the captions, so the cells are in row 1. A cell starting with one of "=+-@" must
    // come back with a leading apostrophe ("=1+1" as "'=1+1"). The others come back unchanged
    // ("0012" as "0012"). Every cell must be a text cell.
    for (std::size_t column = 0; column < kCells.size(); ++column) {
        const SheetCell& cell = read.sheet.rows.at(1).at(column);
        const bool neutralised =
            std::string_view("=+-@").find(kCells[column].front()) != std::string_view::npos;
        EXPECT_EQ(cell.text, neutralised ? "'" + kCells[column] : kCells[column]) << column;
        EXPECT_EQ(cell.kind, CellKind::Text) << column;
    }
    // Our own reader takes ="…" as the text inside.
    EXPECT_EQ(readCsv(csv).text(1, 0), "357568989187886123");
}

TEST(TableExports, WorkbookOfTextCellsReadsTheSameEverywhere) {
    TemporaryFolder folder;
    Sheet sheet;
    for (std::size_t column = 0; column < kCells.size(); ++column) {
        sheet.set(0, static_cast<int>(column), {kCaptions[column], CellKind::Text});
        sheet.set(1, static_cast<int>(column), {kCells[column], CellKind::Text});
    }
    const std::filesystem::path file = folder / "table.xlsx";
    // Every cell is set as Text, and TextArea is given the two rows written and the column count
    // of kCells.
    ASSERT_TRUE(writeXlsx(file, sheet, TextArea{2, static_cast<int>(kCells.size())}).ok());

    std::string error;
    const auto readings = firstSheetAsCsv(file, folder / "lo", error);
    ASSERT_FALSE(readings.empty()) << error;
    // Each reader gives its own CSV, and every cell must come back exactly as written, "=1+1"
    // included. Unlike the CSV export, no apostrophe is added.
    for (const auto& [reader, text] : readings) {
        const Sheet back = readCsv(text);
        for (std::size_t column = 0; column < kCells.size(); ++column)
            EXPECT_EQ(back.text(1, static_cast<int>(column)), kCells[column]) << reader << " " << column;
    }
}

} // namespace
} // namespace dropship
