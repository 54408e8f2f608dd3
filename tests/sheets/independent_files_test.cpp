// Order files as shop owners have them, written by software no one here wrote (openpyxl, xlwt,
// LibreOffice, Python's own text codecs), through the import into the sales list.
#include "independent_writers.h"
#include "model/order_columns.h"
#include "recording_views.h"
#include "sales/sales_merge.h"
#include "sheet_fixtures.h"
#include "sheets/order_import.h"
#include "sheets/sheet_file.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using namespace test;

class IndependentFiles : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
    OrderList m_sales{SalesColumn::Count};
    const OrderList m_purchases{PurchaseColumn::Count};
    SalesMerge m_merge{m_sales, m_purchases};
    RecordingViews m_views;

    // Runs the script with the file's path as its argument; the file.
    std::filesystem::path write(const std::string& name, const std::string& script) {
        const std::filesystem::path file = m_folder / name;
        const ToolRun run = runPython(script, {file.string()});
        EXPECT_TRUE(run.ok()) << run.output;
        return file;
    }
    void import(const std::filesystem::path& file) {
        m_views.fileAnswers.push_back(file);
        runOrderImport(m_views, m_sales, m_merge, m_folder.path());
    }
    std::string cell(int row, int column) const { return gbkToUtf8(m_sales.cell(row, column)); }
    std::string lastNotice() const {
        if (!m_views.warnings.empty())
            return m_views.warnings.back();
        return m_views.informations.empty() ? std::string() : m_views.informations.back();
    }
};

// A date-time shown as a date alone, or as a time alone, holds its time of day and its date; the
// time of day was lost (.xls) or the date was (both), and an order time of year 100 pairs with
// purchases placed before the sale. A time without a date is no order time: the row is refused.
constexpr const char* kTimesScript = R"(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
if len(sys.argv) > 2:
    wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.append(["订单编号", "订单创建时间", "收货人姓名"])
t = datetime.datetime(2016, 1, 28, 10, 5, 3)
for number, value, shown in [("1001", t, "yyyy-mm-dd"), ("1002", t, "hh:mm:ss"),
                             ("1003", t, 'yyyy"年"m"月"d"日"'), ("1004", datetime.time(10, 5, 3), "hh:mm:ss"),
                             ("1005", t, "yyyy-mm-dd hh:mm:ss")]:
    ws.append([number, value, "张三"])
    ws.cell(row=ws.max_row, column=2).number_format = shown
wb.save(sys.argv[1])
)";

constexpr const char* kXlsTimesScript = R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("订单")
for c, h in enumerate(["订单编号", "订单创建时间", "收货人姓名"]):
    ws.write(0, c, h)
t = datetime.datetime(2016, 1, 28, 10, 5, 3)
rows = [("1001", t, "YYYY-MM-DD"), ("1002", t, "hh:mm:ss"), ("1003", t, 'YYYY"年"M"月"D"日"'),
        ("1004", datetime.time(10, 5, 3), "hh:mm:ss"), ("1005", t, "YYYY-MM-DD hh:mm:ss")]
for r, (number, value, shown) in enumerate(rows, start=1):
    ws.write(r, 0, number)
    ws.write(r, 1, value, xlwt.easyxf(num_format_str=shown))
    ws.write(r, 2, "张三")
wb.save(sys.argv[1])
)";

void expectTimesKept(const OrderList& sales, const RecordingViews& views, const std::string& what) {
    ASSERT_EQ(sales.rowCount(), 4) << what;
    const char* numbers[] = {"1001", "1002", "1003", "1005"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(sales.cell(row, SalesColumn::OrderNumber), numbers[row]) << what;
        EXPECT_EQ(sales.cell(row, SalesColumn::OrderTime), "2016-01-28 10:05:03")
            << what << " " << numbers[row];
    }
    ASSERT_EQ(views.informations.size(), 1u) << what;
    EXPECT_EQ(views.informations[0], "导入完成：新增 4 行，更新 0 行，未变 0 行\n1 "
                                     "个订单没有导入：订单创建时间只有时刻没有日期（第 5 行）")
        << what;
}

TEST_F(IndependentFiles, DateTimesKeepTheirTimeWhateverTheFormatShows) {
    import(write("openpyxl.xlsx", kTimesScript));
    expectTimesKept(m_sales, m_views, "openpyxl");

    OrderList sales1904(SalesColumn::Count);
    SalesMerge merge1904(sales1904, m_purchases);
    RecordingViews views1904;
    const std::filesystem::path file = m_folder / "openpyxl-1904.xlsx";
    ASSERT_TRUE(runPython(kTimesScript, {file.string(), "1904"}).ok());
    views1904.fileAnswers.push_back(file);
    runOrderImport(views1904, sales1904, merge1904, m_folder.path());
    expectTimesKept(sales1904, views1904, "openpyxl, 1904 date system");
}

TEST_F(IndependentFiles, DateTimesOfAnXlsKeepTheirTimeWhateverTheFormatShows) {
    import(write("xlwt.xls", kXlsTimesScript));
    expectTimesKept(m_sales, m_views, "xlwt");
}

// An 18- or 19-digit order number stored as a number: written out whole it keeps its digits (it
// once went through a double); rounded by the writer (openpyxl writes a Python int through a
// float) it is flagged, never given made-up digits.
TEST_F(IndependentFiles, LongOrderNumbersStoredAsNumbers) {
    const std::filesystem::path file = write("numbers.xlsx", R"(
import sys, re, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["订单编号", "收货人姓名"])
ws.append([1, "写全的整数"])
ws.append([357568989187886123, "被舍入的整数"])
ws.append(["357568989187886123", "文本"])
wb.save(sys.argv[1])
# A writer that keeps the integer whole writes all its digits into the cell's value.
parts = {}
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        parts[name] = z.read(name)
sheet = parts["xl/worksheets/sheet1.xml"].decode()
parts["xl/worksheets/sheet1.xml"] = re.sub(r'(<c r="A2"[^>]*><v>)1(</v>)', r"\g<1>3575689891878861234\g<2>", sheet).encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data))");
    import(file);
    ASSERT_EQ(m_sales.rowCount(), 3);
    EXPECT_EQ(cell(0, SalesColumn::OrderNumber), "3575689891878861234");
    EXPECT_EQ(cell(0, SalesColumn::Status), "");
    EXPECT_EQ(cell(1, SalesColumn::OrderNumber), "3.57568989187886E+17");
    EXPECT_EQ(cell(1, SalesColumn::Status), kRoundedOrderNumberStatus);
    EXPECT_EQ(cell(2, SalesColumn::OrderNumber), "357568989187886123");
    EXPECT_EQ(
        lastNotice(),
        "导入完成：新增 3 行，更新 0 行，未变 0 行\n1 个订单编号被表格软件存成了数字，末几位可能不对（第 3 "
        "行，状态为“订单编号可能不对”），请从店铺后台重新导出订单");

    // LibreOffice takes an unquoted long number of a CSV as a number and saves it rounded.
    const std::filesystem::path csv = m_folder / "rounded.csv";
    writeBytes(csv, "订单编号,收货人姓名\n357568989187886123,王五\n");
    std::string output;
    const std::filesystem::path saved = convertWithLibreOffice(
        csv, "xlsx:Calc MS Excel 2007 XML", m_folder / "lo", output, "Text - txt - csv (StarCalc):44,34,76");
    ASSERT_FALSE(saved.empty()) << output;
    import(saved);
    ASSERT_EQ(m_sales.rowCount(), 4);
    EXPECT_EQ(cell(3, SalesColumn::OrderNumber), "3.57568989187886E+17");
    EXPECT_EQ(cell(3, SalesColumn::Status), kRoundedOrderNumberStatus);
}

// Text files as LibreOffice, Excel and other tools save them: UTF-8 without a byte-order mark once
// read as GBK, found no header and added nothing, and said 导入完成.
TEST_F(IndependentFiles, TextFilesInEveryEncoding) {
    const std::filesystem::path workbook = write("source.xlsx", R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["订单编号", "收货人姓名", "收货地址"])
ws.append(["357568989187886123", "张三（ＶＩＰ）", "浙江省 杭州市, 西湖区"])
wb.save(sys.argv[1]))");
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    std::string output;
    std::vector<Case> cases{
        {"LibreOffice CSV, UTF-8 without a mark",
         convertWithLibreOffice(workbook, "csv:Text - txt - csv (StarCalc):44,34,76", m_folder / "lo-csv",
                                output)},
        {"LibreOffice tab-separated text, UTF-8",
         convertWithLibreOffice(workbook, "txt:Text - txt - csv (StarCalc):9,34,76", m_folder / "lo-txt",
                                output)},
    };
    const char* codecs[][2] = {{"utf-16", "\t"}, {"utf-16-be", ","}, {"utf-8-sig", ","}, {"gbk", ","}};
    for (const auto& [codec, separator] : codecs) {
        const std::string name = std::string(codec) + (separator[0] == '\t' ? ".txt" : ".csv");
        const std::filesystem::path file = m_folder / name;
        // utf-16-be is written with its mark, as a tool that saves UTF-16 does.
        const ToolRun run = runPython(R"(
import sys
codec, sep = sys.argv[2], sys.argv[3]
text = sep.join(["订单编号", "收货人姓名", "收货地址"]) + "\r\n" + sep.join(["357568989187886123", "张三（ＶＩＰ）", '"浙江省 杭州市, 西湖区"']) + "\r\n"
data = text.encode(codec)
if codec == "utf-16-be":
    data = b"\xfe\xff" + data
open(sys.argv[1], "wb").write(data))",
                                      {file.string(), codec, separator});
        ASSERT_TRUE(run.ok()) << run.output;
        cases.push_back({codec, file});
    }
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.name << ": " << output;
        OrderList sales(SalesColumn::Count);
        SalesMerge merge(sales, m_purchases);
        RecordingViews views;
        views.fileAnswers.push_back(c.file);
        runOrderImport(views, sales, merge, m_folder.path());
        ASSERT_EQ(sales.rowCount(), 1) << c.name << ": " << (views.warnings.empty() ? "" : views.warnings[0]);
        EXPECT_EQ(sales.cell(0, SalesColumn::OrderNumber), "357568989187886123") << c.name;
        EXPECT_EQ(gbkToUtf8(sales.cell(0, SalesColumn::Recipient)), "张三（ＶＩＰ）") << c.name;
        EXPECT_EQ(gbkToUtf8(sales.cell(0, SalesColumn::Address)), "浙江省 杭州市, 西湖区") << c.name;
        EXPECT_EQ(views.informations, std::vector<std::string>{"导入完成：新增 1 行，更新 0 行，未变 0 行"})
            << c.name;
    }
}

// A hidden first sheet, a merged title above the headers, headers with blanks: the orders are
// found; a workbook without them says where it looked.
TEST_F(IndependentFiles, WorkbooksAsOwnersKeepThem) {
    const std::filesystem::path file = write("owner.xlsx", R"(
import sys, openpyxl
wb = openpyxl.Workbook()
notes = wb.active
notes.title = "说明"
notes.append(["订单编号", "收货人姓名"])
notes.append(["999", "旧的"])
notes.sheet_state = "hidden"
ws = wb.create_sheet("五月订单")
ws.append(["2024年5月 待发货订单"])
ws.merge_cells("A1:D1")
ws.append(["订单编号 ", " 收货人姓名", "联系手机", "宝贝标题"])
ws.append(["357568989187886123", "张三", "'13800138000", "连衣裙"])
ws.append(["357568989187886124", "李四", "13900139000", "短袖"])
wb.save(sys.argv[1]))");
    import(file);
    ASSERT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(cell(0, SalesColumn::OrderNumber), "357568989187886123");
    EXPECT_EQ(cell(0, SalesColumn::Recipient), "张三");
    EXPECT_EQ(cell(0, SalesColumn::Mobile), "13800138000");
    EXPECT_EQ(cell(1, SalesColumn::ItemTitle), "短袖");
    EXPECT_EQ(lastNotice(),
              "导入完成：新增 2 行，更新 0 行，未变 0 行（取自工作表“五月订单”，表头在第 2 行）");

    const std::filesystem::path none = write("none.xlsx", R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "汇总"
wb.active.append(["店铺", "金额"])
wb.create_sheet("明细").append(["编号", "收货人姓名"])
hidden = wb.create_sheet("备份")
hidden.append(["订单编号"])
hidden.append(["1"])
hidden.sheet_state = "hidden"
wb.save(sys.argv[1]))");
    import(none);
    EXPECT_EQ(m_sales.rowCount(), 2);
    EXPECT_EQ(lastNotice(),
              "没有导入任何订单：在每个可见工作表的前 10 行中都没有找到“订单编号”或“订单号”表头"
              "（查看了工作表“汇总”、“明细”）；隐藏的工作表“备份”没有查看，如要导入请先取消隐藏");
}

// Files that cannot be read get a plain reason, without a library's codes or English.
TEST_F(IndependentFiles, FilesThatCannotBeReadSayWhy) {
    writeBytes(m_folder / "empty.xlsx", "");
    writeEncryptedPackageFixture(m_folder / "password.xlsx");
    writeXlsFixture(m_folder / "password.xls", {{text("订单编号")}, {text("1")}}, true);
    const std::filesystem::path zip = write("other.xlsx", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("readme.txt", "hello"))");
    const std::filesystem::path broken = write("broken.xlsx", R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.append(["订单编号"])
wb.save(sys.argv[1])
data = open(sys.argv[1], "rb").read()
open(sys.argv[1], "wb").write(data[: len(data) // 2]))");
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {m_folder / "empty.xlsx", "文件是空的"},
        {m_folder / "password.xlsx", "工作簿有密码保护，请先在Excel中取消密码"},
        {m_folder / "password.xls", "工作簿有密码保护，请先在Excel中取消密码"},
        {zip, "不是Excel工作簿（缺少 xl/workbook.xml）"},
        {broken, "不是Excel工作簿（不是zip文件）"},
    };
    for (const auto& [file, reason] : cases) {
        m_views.warnings.clear();
        import(file);
        EXPECT_EQ(m_sales.rowCount(), 0) << file;
        ASSERT_EQ(m_views.warnings.size(), 1u) << file;
        EXPECT_EQ(m_views.warnings[0], "无法导入订单文件“" + file.string() + "”：" + reason);
    }
}

} // namespace
} // namespace dropship
