// The import of an order file into the sales list, over fixture files of every format.
#include "jobs/job_gate.h"
#include "model/order_columns.h"
#include "recording_views.h"
#include "sales/sales_merge.h"
#include "sheet_fixtures.h"
#include "sheets/csv_reader.h"
#include "sheets/order_import.h"
#include "text/date_time_text.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using namespace test;

// List cells hold GBK bytes. Converting them to UTF-8 lets the checks compare them with the UTF-8
// literals in this file.
std::string cell(const OrderList& list, int row, int column) {
    return gbkToUtf8(list.cell(row, column));
}

// The six recognised headers in the marketplace's order, with unrecognised ones between.
std::vector<FixtureCell> standardHeader() {
    // Two of these headers end in a blank, which the import must ignore.
    return {text("订单编号"), text("买家会员名"),   text("收货人姓名"), text("收货地址 "),
            text("联系手机"), text("订单创建时间"), text("宝贝标题 "),  text("订单备注")};
}

// Builds order n's cells in standardHeader's column order. For n = 3 the order number is
// "2000000000000003" (16 digits) and the mobile is "'13800138003", whose leading apostrophe the
// import drops. The order time is n days after one serial date, so order 1 is expected on
// 2016-01-29.
std::vector<FixtureCell> order(int n) {
    const std::string digits = std::to_string(n);
    return {text("200000000000000" + digits),
            text("buyer" + digits),
            text("收件人" + digits),
            text(" 北京市 朝阳区 " + digits + "号 "),
            text("'1380013800" + digits),
            date(42397.420173611111 + n),
            text("商品" + digits),
            text("note")};
}

// Each test runs once for every format in kFixtureFormats, writing its rows in that format before
// importing.
class OrderImportTest : public ::testing::TestWithParam<FixtureFormat> {
  protected:
    TemporaryFolder m_folder;
    OrderList m_sales{SalesColumn::Count};
    OrderList m_purchases{PurchaseColumn::Count};
    // m_merge is declared after both lists because it is built from them, and members are
    // constructed in declaration order.
    SalesMerge m_merge{m_sales, m_purchases};
    RecordingViews m_views;

    std::filesystem::path write(const FixtureRows& rows) {
        // Every import in a test uses the same file name, so a later import overwrites the earlier
        // file.
        const std::filesystem::path file = m_folder / (std::string("订单") + GetParam().extension);
        GetParam().write(file, rows);
        return file;
    }
    // Runs the command with the dialog answering the file.
    void import(const FixtureRows& rows) {
        // RecordingViews answers the file dialog from fileAnswers, so the import reads exactly
        // this file.
        m_views.fileAnswers.push_back(write(rows));
        // The folder passed here is where the dialog opens, and where a name without a folder is
        // looked for.
        runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    }
    void addExistingRows(int count) {
        for (int row = 0; row < count; ++row) {
            // Every cell of existing row r holds "old" followed by r, so any change to these rows
            // shows.
            std::vector<std::string> cells(SalesColumn::Count, "old" + std::to_string(row));
            m_sales.appendRows({cells});
        }
    }
};

TEST_P(OrderImportTest, FiveOrdersAfterThreeRowsGiveEightRows) {
    // The three existing rows take indexes 0 to 2, so order n lands at row 2 + n: order 1 at row
    // 3, order 5 at row 7.
    addExistingRows(3);
    // The snapshot is taken before the import so the old rows can be compared afterwards.
    const auto before = m_sales.snapshot();
    FixtureRows rows{standardHeader()};
    for (int n = 1; n <= 5; ++n)
        rows.push_back(order(n));
    import(rows);

    ASSERT_EQ(m_sales.rowCount(), 8);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(m_sales.rowCells(row), before[static_cast<std::size_t>(row)]);
    for (int n = 1; n <= 5; ++n) {
        const int row = 2 + n;
        const std::string digits = std::to_string(n);
        EXPECT_EQ(cell(m_sales, row, SalesColumn::OrderNumber), "200000000000000" + digits);
        EXPECT_EQ(cell(m_sales, row, SalesColumn::Recipient), "收件人" + digits);
        EXPECT_EQ(cell(m_sales, row, SalesColumn::Address),
                  " 北京市 朝阳区 " + digits + "号 "); // not cleaned
        EXPECT_EQ(cell(m_sales, row, SalesColumn::Mobile), "1380013800" + digits);
        // Each order is one day after the one before, crossing from January into February.
        const char* times[] = {"2016-01-29", "2016-01-30", "2016-01-31", "2016-02-01", "2016-02-02"};
        EXPECT_EQ(cell(m_sales, row, SalesColumn::OrderTime), std::string(times[n - 1]) + " 10:05:03");
        EXPECT_EQ(cell(m_sales, row, SalesColumn::ItemTitle), "商品" + digits);
        // Columns that the file has no header for stay empty.
        for (int column :
             {SalesColumn::No, SalesColumn::WaybillNumber, SalesColumn::Carrier, SalesColumn::Status,
              SalesColumn::ShippingResult, SalesColumn::Scanned, SalesColumn::Message})
            EXPECT_EQ(m_sales.cell(row, column), "") << row << "," << column;
    }
    // The date-time reads back as one.
    EXPECT_EQ(textToDateTime(m_sales.cell(3, SalesColumn::OrderTime)), (DateTime{2016, 1, 29, 10, 5, 3}));
    // The message gives the counts of added, updated and unchanged rows: five, none and none.
    EXPECT_EQ(m_views.informations, std::vector<std::string>{"导入完成：新增 5 行，更新 0 行，未变 0 行"});
    EXPECT_TRUE(m_views.warnings.empty());
    // The dialog was opened exactly once, in the working folder.
    EXPECT_EQ(m_views.dialogFolders, std::vector<std::filesystem::path>{m_folder.path()});
    // After the import, the box holds the chosen file's full path.
    EXPECT_EQ(gbkToUtf8(m_views.importBox),
              (m_folder / (std::string("订单") + GetParam().extension)).string());
}

// "订单编号 " with a blank was once not recognised, and the import added nothing without a word.
TEST_P(OrderImportTest, HeaderTextsAreComparedWithoutTheirBlanksAndOrderNumberMayBe订单号) {
    import({{text("订单编号 "), text(" 收货人姓名")}, { text("1"), text("张三") }});
    import({{text("\t订单号"), text("收货人姓名\u3000")}, { text("2"), text("李四") }});
    // A tab, an ideographic space (U+3000) and ordinary blanks around a header are all dropped,
    // and "订单号" is taken as the order number header. The two imports carry different order
    // numbers, so they give two rows.
    ASSERT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::OrderNumber), "1");
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Recipient), "张三");
    EXPECT_EQ(cell(m_sales, 1, SalesColumn::OrderNumber), "2");
    EXPECT_EQ(cell(m_sales, 1, SalesColumn::Recipient), "李四");
    // Each import adds its own row, so each one reports one added.
    EXPECT_EQ(m_views.informations, (std::vector<std::string>{"导入完成：新增 1 行，更新 0 行，未变 0 行",
                                                              "导入完成：新增 1 行，更新 0 行，未变 0 行"}));
}

// A title row above the headers once made the import find no header row and add nothing.
TEST_P(OrderImportTest, HeaderRowIsFoundBelowATitle) {
    // The header sits on the third row, below a title and an empty row. The message counts rows
    // from 1 and names that row.
    FixtureRows rows{{text("2024年5月 待发货订单")}, {}, standardHeader(), order(1), order(2)};
    import(rows);
    ASSERT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::OrderNumber), "2000000000000001");
    EXPECT_EQ(cell(m_sales, 1, SalesColumn::Recipient), "收件人2");
    ASSERT_EQ(m_views.informations.size(), 1u);
    EXPECT_TRUE(m_views.informations[0].starts_with("导入完成：新增 2 行，更新 0 行，未变 0 行（取自工作表"))
        << m_views.informations[0];
    EXPECT_TRUE(m_views.informations[0].ends_with("表头在第 3 行）")) << m_views.informations[0];

    // Below the tenth row it is not looked for.
    FixtureRows late(10);
    // Ten empty rows put the header on row 11, past the ten rows searched. Nothing is added, and
    // one warning replaces the completion message.
    late.push_back(standardHeader());
    late.push_back(order(3));
    import(late);
    // The list still holds only the two rows of the first import.
    EXPECT_EQ(m_sales.rowCount(), 2);
    ASSERT_EQ(m_views.warnings.size(), 1u);
    EXPECT_TRUE(m_views.warnings[0].starts_with(
        "没有导入任何订单：在工作表的前 10 行中都没有找到“订单编号”或“订单号”表头"))
        << m_views.warnings[0];
}

TEST_P(OrderImportTest, HeaderRowOnlyAppendsNothing) {
    import({standardHeader()});
    // No row is added, but the completion message is still shown, with every count at zero.
    EXPECT_EQ(m_sales.rowCount(), 0);
    EXPECT_EQ(m_views.informations, std::vector<std::string>{"导入完成：新增 0 行，更新 0 行，未变 0 行"});
}

TEST_P(OrderImportTest, ColumnsLeftOfTheOrderNumberAreKept) {
    import({{text("收货人姓名"), text("联系手机"), text("订单编号"), text("收货地址")},
            {text("张三"), text("138'0013'8000"), text("77"), text("上海")},
            { text("李四"),
              FixtureCell{},
              text("78"),
              FixtureCell {} }});
    // An order number in the third column does not stop the recipient and mobile to its left from
    // being read. Every apostrophe in "138'0013'8000" is removed, not only a leading one.
    ASSERT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Recipient), "张三");
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Mobile), "13800138000");
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::OrderNumber), "77");
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Address), "上海");
    // The empty cells of the second row raise no error, and that row is still added.
    EXPECT_EQ(cell(m_sales, 1, SalesColumn::Recipient), "李四");
    EXPECT_EQ(cell(m_sales, 1, SalesColumn::OrderNumber), "78");
}

TEST_P(OrderImportTest, LongNumbersAsTextAndAsNumber) {
    import({{text("订单编号"), text("联系手机")},
            {text("1234567890123456789"), number(13800138000.0)},
            { number(1234567890123456.0),
              text("13800138001") }});
    // A 19-digit order number given as text is kept whole. The number cell 13800138000.0 comes
    // back as digits without a decimal part, and 1234567890123456.0 comes back exactly.
    ASSERT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::OrderNumber), "1234567890123456789");
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Mobile), "13800138000");
    EXPECT_EQ(cell(m_sales, 1, SalesColumn::OrderNumber), "1234567890123456");
}

TEST_P(OrderImportTest, WithoutAnOrderNumberColumnNothingIsAppended) {
    addExistingRows(2);
    import({{text("收货人姓名"), text("收货地址")}, { text("张三"), text("上海") }});
    // The existing rows stay as they were, and a warning takes the place of the completion
    // message.
    EXPECT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Recipient), "old0");
    EXPECT_TRUE(m_views.informations.empty());
    ASSERT_EQ(m_views.warnings.size(), 1u);
    EXPECT_TRUE(m_views.warnings[0].starts_with("没有导入任何订单")) << m_views.warnings[0];
}

TEST_P(OrderImportTest, ColumnsPastTheSeventyEighthAreSkipped) {
    // Rows of 80 cells, most of them empty; index 78 is column 79.
    std::vector<FixtureCell> header(80);
    header[0] = text("收货人姓名");
    header[78] = text("订单编号"); // column 79
    std::vector<FixtureCell> data(80);
    data[0] = text("张三");
    data[78] = text("1");
    import({header, data});
    // With the order number header only in column 79, no order number column is found and nothing
    // is added.
    EXPECT_EQ(m_sales.rowCount(), 0);

    // Column 79 still holds the same header. Only column 78 is read, so the row's order number is
    // "2", taken from it.
    header[77] = text("订单编号"); // column 78, the last one looked at
    data[77] = text("2");
    import({header, data});
    ASSERT_EQ(m_sales.rowCount(), 1);
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::OrderNumber), "2");
    EXPECT_EQ(cell(m_sales, 0, SalesColumn::Recipient), "张三");
}

// The lambda names each instance after its format, so a failure shows which format broke.
INSTANTIATE_TEST_SUITE_P(Formats, OrderImportTest, ::testing::ValuesIn(kFixtureFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A NUL byte of a file's cell would stay in the list cell (found by fuzzing): an order number
// holding one cannot be asked for, and the cell differs from the file once saved without it.
TEST(OrderImportCells, NulBytesOfTheFileAreLeftOut) {
    // The explicit length of 14 is needed because the literal holds NUL bytes, where a C string
    // would end. The bytes are "12", NUL, "34", comma, NUL, comma, "a", NUL, "b", NUL, CR, LF.
    const std::string csv = utf8ToGbk("订单编号,收货人姓名,收货地址\r\n") + std::string("12\0"
                                                                                        "34,\0,a\0b\0\r\n",
                                                                                        14);
    OrderList sales(SalesColumn::Count);
    const OrderList purchases(PurchaseColumn::Count);
    SalesMerge merge(sales, purchases);
    // importOrderSheet is called on the parsed CSV directly, with no dialog or views.
    ASSERT_EQ(importOrderSheet(readCsv(csv), sales, merge).appended, 1);
    // With the NULs dropped, "12" NUL "34" becomes "1234", a lone NUL becomes an empty cell, and
    // "a" NUL "b" NUL becomes "ab".
    EXPECT_EQ(sales.cell(0, SalesColumn::OrderNumber), "1234");
    EXPECT_EQ(sales.cell(0, SalesColumn::Recipient), "");
    EXPECT_EQ(sales.cell(0, SalesColumn::Address), "ab");
}

// Same members as OrderImportTest, but not parameterised: these tests write their own CSV files or
// call the import's steps one by one.
class OrderImportCommandTest : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
    OrderList m_sales{SalesColumn::Count};
    OrderList m_purchases{PurchaseColumn::Count};
    SalesMerge m_merge{m_sales, m_purchases};
    RecordingViews m_views;
};

TEST_F(OrderImportCommandTest, CancelledDialogImportsTheFileInTheBox) {
    writeCsvFixture(m_folder / "box.csv", {{text("订单编号")}, {text("9")}}, CsvEncoding::Gbk);
    // No file answer is queued, so the dialog counts as cancelled and the import falls back to the
    // text in the box.
    m_views.importBox = utf8ToGbk("box.csv"); // a name without a folder is in the working folder
    runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    ASSERT_EQ(m_sales.rowCount(), 1);
    EXPECT_EQ(m_sales.cell(0, SalesColumn::OrderNumber), "9");
    // The box keeps the name as it was typed.
    EXPECT_EQ(gbkToUtf8(m_views.importBox), "box.csv");
}

TEST_F(OrderImportCommandTest, ChosenFileWhoseNameGbkCannotHoldIsStillRead) {
    // The emoji has no GBK form. The file is still read through its path; only the box, which
    // holds GBK, shows "?" in its place.
    const std::filesystem::path file = m_folder / "订单😀.csv";
    writeCsvFixture(file, {{text("订单编号")}, {text("5")}}, CsvEncoding::Gbk);
    m_views.fileAnswers.push_back(file);
    runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    ASSERT_EQ(m_sales.rowCount(), 1);
    EXPECT_EQ(m_sales.cell(0, SalesColumn::OrderNumber), "5");
    EXPECT_EQ(gbkToUtf8(m_views.importBox), (m_folder / "订单?.csv").string()); // what the box can show
    EXPECT_TRUE(m_views.warnings.empty());
}

// Mend: every import appended every order again, beside the rows the sales fetch had made of them.
TEST_F(OrderImportCommandTest, ImportedOrdersAreMergedByOrderNumber) {
    // An existing row for order 101, with NO "1", a waybill number and a scanned mark, none of
    // which the file has.
    m_sales.appendRows(
        {{"1", "2016-01-28 09:05:07", "101", utf8ToGbk("T恤"), utf8ToGbk("张三"), "13800001111",
          utf8ToGbk("杭州"), "YT1", utf8ToGbk("圆通速递"), "", "", utf8ToGbk("已扫描")}});
    const FixtureRows rows{{text("订单编号"), text("收货人姓名"), text("联系手机"), text("收货地址")},
                           {text("101"), text("张三"), text("'13800001111"), text("上海")},
                           {text("102"), text("李四"), text("13900002222"), text("南京")}};
    writeCsvFixture(m_folder / "orders.csv", rows, CsvEncoding::Gbk);
    m_views.importBox = utf8ToGbk("orders.csv");
    runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    // The first run finds 101 by its number and updates it (its address 杭州 becomes 上海) and appends
    // 102. The second run finds both rows as they already are, so it adds and updates nothing.
    runOrderImport(m_views, m_sales, m_merge, m_folder.path());

    ASSERT_EQ(m_sales.rowCount(), 2);
    // Fields the file has replace the old ones, while NO, waybill and scanned, which it lacks, are
    // kept.
    EXPECT_EQ(m_sales.cell(0, SalesColumn::No), "1");
    EXPECT_EQ(gbkToUtf8(m_sales.cell(0, SalesColumn::Address)), "上海");
    EXPECT_EQ(m_sales.cell(0, SalesColumn::WaybillNumber), "YT1");
    EXPECT_EQ(gbkToUtf8(m_sales.cell(0, SalesColumn::Scanned)), "已扫描");
    EXPECT_EQ(m_sales.cell(1, SalesColumn::No), ""); // an imported row has no NO
    EXPECT_EQ(m_views.informations, (std::vector<std::string>{"导入完成：新增 1 行，更新 1 行，未变 0 行",
                                                              "导入完成：新增 0 行，更新 0 行，未变 2 行"}));
}

// The rows are merged in one step: the address change and the flag of a shipped order are there
// together with the activity lines, or nothing is (a stop).
TEST_F(OrderImportCommandTest, MergeTellsChangedAddressesOrMergesNothingOnceStopped) {
    // An existing order 101 whose status column already holds text.
    m_sales.appendRows({{"1", "", "101", "", utf8ToGbk("张三"), "13800001111", utf8ToGbk("杭州"), "YT1", "",
                         utf8ToGbk("已匹配发货发功")}});
    writeCsvFixture(
        m_folder / "orders.csv",
        {{text("订单编号"), text("收货地址")}, {text("101"), text("上海")}, {text("102"), text("南京")}},
        CsvEncoding::Gbk);
    // readOrderFile only reads the file. Nothing reaches the list until mergeImportedRows runs.
    OrderFileImport stopped = readOrderFile(m_folder / "orders.csv");
    JobGate stoppedGate;
    // A gate stopped before the merge begins makes the merge give up before changing anything.
    stoppedGate.requestStop();
    const ImportMerge none = mergeImportedRows(stopped.found, m_sales, m_merge, stoppedGate);
    EXPECT_FALSE(none.done);
    // Neither 102 is added nor 101's address changed.
    EXPECT_EQ(m_sales.rowCount(), 1);
    EXPECT_EQ(gbkToUtf8(m_sales.cell(0, SalesColumn::Address)), "杭州");

    OrderFileImport import = readOrderFile(m_folder / "orders.csv");
    JobGate gate;
    // The same file is read again and merged through a gate that was never stopped.
    const ImportMerge merged = mergeImportedRows(import.found, m_sales, m_merge, gate);
    EXPECT_TRUE(merged.done);
    EXPECT_EQ(merged.counts.text(), "新增 1 行，更新 1 行，未变 0 行");
    // The address change of 101 gives two lines: one for the change, and one for the mark put on
    // its status column.
    EXPECT_EQ(merged.activityLines,
              (std::vector<std::string>{"订单 101 的收货地址已变更",
                                        "订单 101 已与采购单配对或有发货记录：状态列已标记“收货地址已变更”，"
                                        "发货前请核对采购单的收货地址"}));
    // The new mark is put before the status text the row already had, joined to it by "；".
    EXPECT_EQ(gbkToUtf8(m_sales.cell(0, SalesColumn::Status)), "收货地址已变更；已匹配发货发功");
}

// A number a spreadsheet rounded may name another order: such a row is never merged into one.
TEST_F(OrderImportCommandTest, RoundedOrderNumbersAreNotMerged) {
    // An order number in exponent form, as a spreadsheet shows a rounded long number.
    writeCsvFixture(m_folder / "rounded.csv", {{text("订单编号")}, {text("3.57568989187886E+17")}},
                    CsvEncoding::Gbk);
    m_views.importBox = utf8ToGbk("rounded.csv");
    runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    // Each run appends the row again: it is never matched to the row the first run made.
    EXPECT_EQ(m_sales.rowCount(), 2);
}

TEST_F(OrderImportCommandTest, UnreadableFilesAreReportedAndAppendNothing) {
    writeBytes(m_folder / "notes.docx", "hello");
    // Both files exist but cannot be read: one is plain text named as a document, and the other
    // begins with the zip signature and holds nothing more.
    writeBytes(m_folder / "broken.xlsx", "PK\x03\x04 nothing");
    const std::pair<std::string, std::string> cases[] = {
        {"", "无法导入订单文件“”：没有指定文件"},
        {(m_folder / "missing.xlsx").string(),
         "无法导入订单文件“" + (m_folder / "missing.xlsx").string() + "”：文件不存在"},
        {(m_folder / "notes.docx").string(),
         "无法导入订单文件“" + (m_folder / "notes.docx").string() + "”：不是Excel工作簿或CSV文件"},
        {(m_folder / "broken.xlsx").string(), ""},
    };
    for (const auto& [name, message] : cases) {
        // Warnings are cleared for each case, but informations are not, so the check below covers
        // every case so far.
        m_views.warnings.clear();
        m_views.importBox = utf8ToGbk(name);
        runOrderImport(m_views, m_sales, m_merge, m_folder.path());
        EXPECT_EQ(m_sales.rowCount(), 0) << name;
        EXPECT_TRUE(m_views.informations.empty()) << name;
        ASSERT_EQ(m_views.warnings.size(), 1u) << name;
        if (!message.empty()) {
            EXPECT_EQ(m_views.warnings[0], message);
        } else {
            EXPECT_NE(m_views.warnings[0].find(name), std::string::npos) << m_views.warnings[0];
        }
    }
}

} // namespace
} // namespace dropship
