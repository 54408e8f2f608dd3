// The export of the purchase list, read back with the import's own reader.
#include "model/order_columns.h"
#include "recording_views.h"
#include "sheet_fixtures.h"
#include "sheets/purchase_export.h"
#include "sheets/xlsx_reader.h"
#include "sheets/xlsx_writer.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using namespace test;

// The time given to every export here, which names the file "买家订单详情2016年1月28日10时5分3秒.xlsx".
const DateTime kNow{2016, 1, 28, 10, 5, 3};

TEST(ExportFileName, TimeStampForms) {
    // Zero parts are dropped only from the end: seconds first, then minutes, then hours. A zero in
    // the middle stays, as in "0时0分7秒", and hour 0 is written when minutes follow it.
    const std::pair<DateTime, const char*> cases[] = {
        {{2016, 1, 28, 10, 5, 3}, "买家订单详情2016年1月28日10时5分3秒.xlsx"},
        {{2016, 1, 28, 10, 5, 0}, "买家订单详情2016年1月28日10时5分.xlsx"},
        {{2016, 1, 28, 10, 0, 0}, "买家订单详情2016年1月28日10时.xlsx"},
        {{2016, 1, 28, 0, 0, 0}, "买家订单详情2016年1月28日.xlsx"},
        {{2016, 12, 1, 0, 5, 0}, "买家订单详情2016年12月1日0时5分.xlsx"},
        {{2016, 12, 1, 0, 0, 7}, "买家订单详情2016年12月1日0时0分7秒.xlsx"},
        {{2016, 12, 1, 23, 0, 59}, "买家订单详情2016年12月1日23时0分59秒.xlsx"},
    };
    for (const auto& [time, expected] : cases)
        EXPECT_EQ(exportFileName(time), expected);
}

class PurchaseExportTest : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
    OrderList m_purchases{PurchaseColumn::Count};

    // Row r, column c holds "r.c" in Chinese-free text, except the order numbers (16 digits) and a
    // few cells left empty.
    void fill(int rows) {
        // Row r, column c holds "r.c"; for example r = 2, c = 13 gives "2.13", which the first
        // test reads back as AccountName.
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> cells(PurchaseColumn::Count);
            for (int c = 0; c < PurchaseColumn::Count; ++c)
                cells[static_cast<std::size_t>(c)] = std::to_string(r) + "." + std::to_string(c);
            // A 16-digit order number, "1234567890123450" for row 0, used to check that the export
            // writes it as text, not rounded.
            cells[PurchaseColumn::OrderNumber] = "123456789012345" + std::to_string(r);
            cells[PurchaseColumn::Recipient] = utf8ToGbk("收件人");
            // Clearing Unused gives every row an empty cell to check.
            cells[PurchaseColumn::Unused].clear();
            m_purchases.appendRows({cells});
        }
    }
    Sheet readBack(const std::filesystem::path& file) {
        const SheetRead read = readXlsx(file);
        // EXPECT rather than ASSERT, so a failed read still returns its sheet and the test goes on
        // to report what differs.
        EXPECT_TRUE(read.ok()) << read.error;
        return read.sheet;
    }
    std::vector<std::string> folderNames() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            names.push_back(entry.path().filename().string());
        // Sorted because directory_iterator gives no set order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PurchaseExportTest, ThreeRowsFillA1ToN3AsText) {
    fill(3);
    const ExportResult result = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.file, m_folder / "买家订单详情2016年1月28日10时5分3秒.xlsx");
    const Sheet sheet = readBack(result.file);
    ASSERT_EQ(sheet.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < PurchaseColumn::Count; ++c) {
            // Every list cell reads back as it was, and each non-empty one reads back as text, not
            // as a number.
            EXPECT_EQ(sheet.text(r, c), gbkToUtf8(m_purchases.cell(r, c))) << r << "," << c;
            if (!sheet.text(r, c).empty()) {
                EXPECT_EQ(sheet.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].kind,
                          CellKind::Text);
            }
        }
    }
    EXPECT_EQ(sheet.text(0, PurchaseColumn::OrderNumber), "1234567890123450"); // 16 digits, not rounded
    EXPECT_EQ(sheet.text(1, PurchaseColumn::Recipient), "收件人");
    EXPECT_EQ(sheet.text(2, PurchaseColumn::AccountName), "2.13");
    // Every cell of the list, the empty ones too, carries the text format "@" (cell format 1).
    const std::string styles = readZipPart(result.file, "xl/styles.xml");
    EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos) << styles;
    const std::string cells = readZipPart(result.file, "xl/worksheets/sheet1.xml");
    // The check looks for a self-closing cell element at L1 with s="1": an empty cell written with
    // style 1 rather than left out.
    EXPECT_NE(cells.find("<c r=\"L1\" s=\"1\"/>"), std::string::npos) << cells.substr(0, 2000);
    EXPECT_EQ(folderNames(),
              std::vector<std::string>{"买家订单详情2016年1月28日10时5分3秒.xlsx"}); // nothing left over
}

TEST_F(PurchaseExportTest, TemplateValuesStayWhereTheListDoesNotReach) {
    fill(3);
    // A template of five rows by 16 columns, each cell holding "模板r.c".
    FixtureRows templateRows;
    for (int r = 0; r < 5; ++r) {
        std::vector<FixtureCell> row;
        for (int c = 0; c < 16; ++c)
            row.push_back(text("模板" + std::to_string(r) + "." + std::to_string(c)));
        templateRows.push_back(row);
    }
    // The last template row holds a number and a date, to check that their kinds survive the copy.
    templateRows[4][0] = number(42);
    templateRows[4][1] = date(42397.420173611111);
    // The export looks for its template under the fixed name kExportTemplateFile in the folder it
    // exports to.
    const std::filesystem::path templateFile = m_folder / kExportTemplateFile;
    writeXlsxFixture(templateFile, templateRows);
    const std::string templateBytes = readBytes(templateFile);

    const ExportResult result = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    ASSERT_TRUE(result.ok()) << result.error;
    const Sheet sheet = readBack(result.file);
    // Five rows: the list's three written over the template's first three, then the template's
    // last two.
    ASSERT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.text(0, 0), "0.0");
    EXPECT_EQ(sheet.text(0, PurchaseColumn::Unused), ""); // an empty list cell clears the template's
    EXPECT_EQ(sheet.text(0, 14), "模板0.14");             // columns O and P are not the list's
    EXPECT_EQ(sheet.text(2, 15), "模板2.15");
    EXPECT_EQ(sheet.text(3, 0), "模板3.0"); // rows below the list keep the template's data
    EXPECT_EQ(sheet.text(3, 13), "模板3.13");
    EXPECT_EQ(sheet.text(4, 0), "42");
    EXPECT_EQ(sheet.rows[4][0].kind, CellKind::Number);
    EXPECT_EQ(sheet.text(4, 1), "2016-01-28 10:05:03");
    EXPECT_EQ(sheet.rows[4][1].kind, CellKind::DateTime);
    EXPECT_EQ(readBytes(templateFile), templateBytes); // the template itself is never written
}

TEST_F(PurchaseExportTest, UnreadableTemplateGivesAnEmptySheetToFill) {
    fill(1);
    // Bytes that are no workbook, yet the export still succeeds.
    writeBytes(m_folder / kExportTemplateFile, "not a workbook");
    const ExportResult result = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    ASSERT_TRUE(result.ok()) << result.error;
    const Sheet sheet = readBack(result.file);
    // One row, the list's own; nothing comes from the template.
    EXPECT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.text(0, PurchaseColumn::Recipient), "收件人");
}

TEST_F(PurchaseExportTest, EmptyListWithoutTemplateSavesAnEmptySheet) {
    const ExportResult result = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(readBack(result.file).rowCount(), 0);
}

TEST_F(PurchaseExportTest, TwoExportsInOneSecondKeepBoth) {
    fill(1);
    const ExportResult first = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    const std::string firstBytes = readBytes(first.file);
    // Filling again makes the list two rows, so the second file differs from the first.
    fill(1);
    const ExportResult second = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    ASSERT_TRUE(first.ok() && second.ok()) << first.error << second.error;
    // A second export in the same second gets "(2)" before the extension instead of replacing the
    // first file.
    EXPECT_EQ(second.file, m_folder / "买家订单详情2016年1月28日10时5分3秒(2).xlsx");
    EXPECT_EQ(readBytes(first.file), firstBytes);
    EXPECT_EQ(readBack(second.file).rowCount(), 2);
}

TEST_F(PurchaseExportTest, FolderThatCannotBeWrittenIsReported) {
    fill(1);
    RecordingViews views;
    const std::filesystem::path missing = m_folder / "gone";
    runPurchaseExport(views, m_purchases, missing, kNow);
    ASSERT_EQ(views.warnings.size(), 1u);
    EXPECT_NE(views.warnings[0].find("导出到EXCEL失败"), std::string::npos);
    EXPECT_NE(views.warnings[0].find(missing.string()), std::string::npos) << views.warnings[0];
    // The export does not create a folder that is missing.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// One cell past a spreadsheet cell's 32,767 characters once failed the whole export (with the
// library's English words in the message): it is cut at the limit and the notice names its row,
// in a new workbook and in a copy of the template alike.
TEST_F(PurchaseExportTest, CellTooLongForExcelIsCutAndItsRowNamed) {
    fill(3);
    std::string title;
    for (int i = 0; i < 20000; ++i)
        title += utf8ToGbk("长"); // 40,000 bytes of GBK, 20,000 characters: fits
    m_purchases.setCell(0, PurchaseColumn::ItemTitle, title);
    // 40,000 single-byte characters, over the limit; this is list row 2.
    m_purchases.setCell(2, PurchaseColumn::Address, std::string(40000, 'x'));
    // Both ways of building the workbook must cut the cell in the same way.
    for (const bool withTemplate : {false, true}) {
        SCOPED_TRACE(withTemplate ? "template" : "new workbook");
        if (withTemplate)
            writeXlsxFixture(m_folder / kExportTemplateFile, {{text("模板")}});
        // Removing the previous pass's file keeps the name free, so this pass writes
        // exportFileName(kNow) and not a "(2)" copy.
        std::filesystem::remove(m_folder / exportFileName(kNow));
        RecordingViews views;
        runPurchaseExport(views, m_purchases, m_folder.path(), kNow);
        EXPECT_TRUE(views.warnings.empty());
        ASSERT_EQ(views.informations.size(), 1u);
        // Row 3, counted from 1, is list row 2, whose address was too long. The notice comes as
        // information, so the warnings stay empty.
        EXPECT_EQ(views.informations[0], "已导出到 " + exportFileName(kNow) +
                                             "，但第 3 行有内容超过表格一格能放的 32767 个字，已截断");
        const Sheet sheet = readBack(m_folder / exportFileName(kNow));
        EXPECT_EQ(sheet.text(0, PurchaseColumn::ItemTitle), gbkToUtf8(title));
        EXPECT_EQ(sheet.text(2, PurchaseColumn::Address), std::string(32767, 'x'));
        EXPECT_EQ(sheet.text(2, PurchaseColumn::OrderNumber), "1234567890123452");
    }
}

// A template this export cannot copy (here one without the styles every spreadsheet writes) still
// gives its first sheet's values.
TEST_F(PurchaseExportTest, TemplateThatCannotBeCopiedGivesItsValues) {
    fill(1);
    // The template's worksheet is given as raw XML rows: P1 lies beside the list's columns and A3
    // lies below its single row.
    writeRawXlsx(m_folder / kExportTemplateFile,
                 R"(<row r="1"><c r="P1" t="inlineStr"><is><t>旁边</t></is></c></row>)"
                 R"(<row r="3"><c r="A3" t="inlineStr"><is><t>下面</t></is></c></row>)");
    const ExportResult result = exportPurchaseList(m_purchases, m_folder.path(), kNow);
    ASSERT_TRUE(result.ok()) << result.error;
    const Sheet sheet = readBack(result.file);
    EXPECT_EQ(sheet.text(0, PurchaseColumn::Recipient), "收件人");
    // Column P is index 15 and row 3 is index 2, so both template values show beside and below the
    // one list row.
    EXPECT_EQ(sheet.text(0, 15), "旁边");
    EXPECT_EQ(sheet.text(2, 0), "下面");
}

TEST(CellTextWithinLimit, CutsOnACharacterBoundary) {
    std::string text(32766, 'a');
    // 32,766 characters of "a" plus one 长 make 32,767 characters, so the cut keeps the whole first
    // 长 and drops the second.
    text += "长长"; // the 32,767th character is the first 长
    EXPECT_EQ(cellTextWithinLimit(text), std::string(32766, 'a') + "长");
    // Text under the limit comes back unchanged.
    EXPECT_EQ(cellTextWithinLimit("短"), "短");
}

TEST_F(PurchaseExportTest, SuccessShowsNothing) {
    fill(2);
    RecordingViews views;
    runPurchaseExport(views, m_purchases, m_folder.path(), kNow);
    EXPECT_TRUE(views.warnings.empty());
    // A successful export shows no information and no warning.
    EXPECT_TRUE(views.informations.empty());
    EXPECT_TRUE(std::filesystem::exists(m_folder / exportFileName(kNow)));
}

} // namespace
} // namespace dropship
