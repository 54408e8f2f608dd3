// The purchase export into a template workbook made by software no one here wrote (openpyxl,
// LibreOffice), read back by openpyxl, LibreOffice and xlsx2csv: everything the template has
// outside the written cells survives, and the written cells are text in every reader.
#include "independent_writers.h"
#include "model/order_columns.h"
#include "sheet_fixtures.h"
#include "sheets/cell_reference.h"
#include "sheets/csv_reader.h"
#include "sheets/purchase_export.h"
#include "sheets/template_sheet.h"
#include "sheets/xlsx_reader.h"
#include "text/gbk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dropship {
namespace {

using namespace test;

// A fixed moment passed to every export, so the export does not take the current time.
const DateTime kNow{2024, 5, 12, 10, 30, 0};

// A template as an owner makes one: captions in bold on yellow in row 1, widths, the captions
// frozen, a title merged over the captions and a note merged beside them, a count by formula, a
// row of notes further down, and a summary sheet whose formula reads the first sheet.
constexpr const char* kTemplateScript = R"py(
import sys, datetime, openpyxl
from openpyxl.styles import Font, PatternFill, Alignment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "采购明细"
ws.append(["编号", "下单时间", "来源", "订单号", "商品标题", "收件人", "手机号", "收货地址", "快递单号",
           "快递公司", "状态", None, "追踪", "账户名"])
for cell in ws[1]:
    cell.font = Font(bold=True, color="FFFF0000")
    cell.fill = PatternFill("solid", fgColor="FFFFFF00")
ws["B2"] = 42
ws["C2"] = datetime.datetime(2016, 1, 28, 10, 5, 3)
ws["D2"] = "=1+1"
ws["H2"].alignment = Alignment(wrap_text=True)
ws.column_dimensions["A"].width = 8
ws.column_dimensions["D"].width = 24
ws.column_dimensions["P"].width = 15
ws.freeze_panes = "A2"
ws.merge_cells("A1:C1")
ws.merge_cells("P5:Q6")
ws["P1"] = "=COUNTA(A1:N1)"
ws["P2"] = "模板备注"
ws["A10"] = "模板第十行"
ws["A10"].font = Font(italic=True)
ws["N10"] = 7
ws.row_dimensions[10].height = 30
summary = wb.create_sheet("汇总")
summary["A1"] = "合计"
summary["B1"] = "=COUNTA(采购明细!D:D)"
summary["A2"] = 3.5
summary["B2"] = datetime.datetime(2024, 5, 12, 10, 30)
summary.column_dimensions["A"].width = 30
wb.save(sys.argv[1])
)py";

// The same template after a spreadsheet made its formulas of a column one shared formula (as Excel
// saves a filled column): A1:A6 share A1's, which the list writes over, and O1:O3 share O1's,
// which it does not; with the order of calculation a spreadsheet keeps beside them.
constexpr const char* kSharedFormulaScript = R"py(
import sys, re, zipfile, openpyxl
source, target = sys.argv[1], sys.argv[2]
wb = openpyxl.load_workbook(source)
ws = wb.worksheets[0]
for row in range(1, 7):
    ws.cell(row, 1).value = f"=B{row}*2+$B$1"
for row in range(1, 4):
    ws.cell(row, 15).value = f'=N{row}&"-"'
wb.save(target)
parts = {}
with zipfile.ZipFile(target) as z:
    for name in z.namelist():
        parts[name] = z.read(name)
def share(match):
    column, row, attributes, formula = match.group(1), int(match.group(2)), match.group(3), match.group(4)
    first, last, si = (1, 6, 0) if column == "A" else (1, 3, 1)
    if row == first:
        f = f'<f t="shared" ref="{column}{first}:{column}{last}" si="{si}">{formula}</f>'
    else:
        f = f'<f t="shared" si="{si}"/>'
    return f'<c r="{column}{row}"{attributes}>{f}<v>{row * 2}</v></c>'
sheet = parts["xl/worksheets/sheet1.xml"].decode()
sheet = re.sub(r'<c r="([AO])(\d+)"([^>]*)><f>([^<]*)</f>(?:<v>[^<]*</v>|<v */>)</c>', share, sheet)
parts["xl/worksheets/sheet1.xml"] = sheet.encode()
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
chain = "".join(f'<c r="{c}{r}" i="1"/>' for c, rows in (("A", range(1, 7)), ("O", range(1, 4))) for r in rows)
parts["xl/calcChain.xml"] = f'<calcChain xmlns="{main}">{chain}</calcChain>'.encode()
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(b"</Types>",
    b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(b"</Relationships>",
    b'<Relationship Id="rIdChain" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
print(sheet)
)py";

// Reads the template and the export with openpyxl and prints every difference that the list's
// cells do not explain, one a line, then the parts whose bytes changed and the workbook's
// recalculation flag.
constexpr const char* kCompareScript = R"py(
import sys, json, zipfile, openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.utils import get_column_letter
template, result, list_file = sys.argv[1:4]
rows = json.load(open(list_file, encoding="utf-8"))
T = openpyxl.load_workbook(template)
R = openpyxl.load_workbook(result)
problems = []
# How a cell looks: its own style, or for a cell the sheet does not have, its row's or column's or
# the workbook's first.
def looks(wb, ws, row, column):
    cell = ws._cells.get((row, column))
    if cell is not None and cell._style is not None:
        style = cell._style
    else:
        dimension = ws.row_dimensions.get(row)
        style = dimension._style if dimension is not None and dimension.has_style else wb._cell_styles[0]
        if dimension is None or not dimension.has_style:
            for each in ws.column_dimensions.values():
                if each.min and each.min <= column <= (each.max or each.min) and each.has_style:
                    style = each._style
    return [repr(x).replace("\n", " ") for x in (wb._fonts[style.fontId], wb._fills[style.fillId],
            wb._borders[style.borderId], wb._alignments[style.alignmentId], wb._protections[style.protectionId])]
def check(what, got, want):
    if got != want:
        problems.append(f"{what}: {got!r}, expected {want!r}".replace("\n", " "))
check("sheet names", R.sheetnames, T.sheetnames)
for index, (ts, rs) in enumerate(zip(T.worksheets, R.worksheets)):
    first = index == 0
    name = ts.title
    written = lambda row, column: first and row <= len(rows) and column <= 14
    check(f"{name} state", rs.sheet_state, ts.sheet_state)
    check(f"{name} frozen", rs.freeze_panes, ts.freeze_panes)
    check(f"{name} widths", {k: d.width for k, d in rs.column_dimensions.items()},
          {k: d.width for k, d in ts.column_dimensions.items()})
    check(f"{name} heights", {k: d.height for k, d in rs.row_dimensions.items() if d.height},
          {k: d.height for k, d in ts.row_dimensions.items() if d.height})
    check(f"{name} merged", sorted(str(m) for m in rs.merged_cells.ranges),
          sorted(str(m) for m in ts.merged_cells.ranges if not written(m.min_row, m.min_col)))
    coordinates = set(ts._cells) | set(rs._cells)
    if first:
        coordinates |= {(r, c) for r in range(1, len(rows) + 1) for c in range(1, 15)}
    for row, column in sorted(coordinates):
        # openpyxl does not tell the style of a cell a merged range covers.
        if not isinstance(ts._cells.get((row, column)), MergedCell):
            check(f"{name}!{get_column_letter(column)}{row} style", looks(R, rs, row, column),
                  looks(T, ts, row, column))
        t, g = ts.cell(row, column), rs.cell(row, column)
        where = f"{name}!{g.coordinate}"
        if written(row, column):
            text = rows[row - 1][column - 1]
            check(f"{where} value", g.value, text if text else None)
            check(f"{where} type", g.data_type, "s" if text else "n")
            check(f"{where} format", g.number_format, "@")
        else:
            check(f"{where} value", g.value, t.value)
            check(f"{where} format", g.number_format, t.number_format)
print("\n".join(problems))
with zipfile.ZipFile(template) as a, zipfile.ZipFile(result) as b:
    names = set(b.namelist())
    changed = sorted(n for n in a.namelist() if n not in names or a.read(n) != b.read(n))
    print("changed\t" + " ".join(changed))
    print("added\t" + " ".join(sorted(names - set(a.namelist()))))
print("recalculate\t" + repr(R.calculation.fullCalcOnLoad))
)py";

// Three purchase rows: 16-digit numbers, Chinese, markup and formula-looking texts, blanks at the
// ends of a text, empty cells.
std::vector<std::vector<std::string>> listRows() {
    // Each row holds PurchaseColumn::Count empty strings, and only the columns set below get text.
    // An empty cell is expected back as no value at all: None with type "n" in compare, and
    // skipped by the kind check in expectTextInEveryReader.
    std::vector<std::vector<std::string>> rows(3, std::vector<std::string>(PurchaseColumn::Count));
    for (int r = 0; r < 3; ++r) {
        auto& row = rows[static_cast<std::size_t>(r)];
        row[PurchaseColumn::No] = std::to_string(r + 1);
        // Texts that look like dates, "2024-05-10 10:30:00" to "2024-05-12 10:30:00", which must
        // stay text and not turn into date cells.
        row[PurchaseColumn::OrderTime] = "2024-05-1" + std::to_string(r) + " 10:30:00";
        row[PurchaseColumn::Source] = r == 1 ? "阿里" : "淘宝";
        // Order numbers "1234567890123450" to "1234567890123452", 16 digits that must come back as
        // these characters, not as a number.
        row[PurchaseColumn::OrderNumber] = "123456789012345" + std::to_string(r);
        // The <, >, & and quotes have to be escaped in the sheet's XML and must read back as they
        // are.
        row[PurchaseColumn::ItemTitle] = "夏季纯棉短袖 <L> & \"XL\"";
        row[PurchaseColumn::Recipient] = "张三";
        row[PurchaseColumn::Mobile] = "1380013800" + std::to_string(r);
        row[PurchaseColumn::Address] = "浙江省 杭州市 西湖区";
        // "00120" to "00122": their leading zeros would be lost if a reader took them as numbers.
        row[PurchaseColumn::WaybillNumber] = "0012" + std::to_string(r);
        row[PurchaseColumn::Carrier] = "圆通速递";
        // A link holding '&' and '?', kept as plain text.
        row[PurchaseColumn::TraceAddress] =
            "https://buyertrade.taobao.com/trace/trace_detail.htm?tId=1&userId=2";
        row[PurchaseColumn::AccountName] = "小蜜蜂百货店";
    }
    // A formula-looking title in the middle row, which must come back as the text "=1+1" and not
    // as a formula or as 2.
    rows[1][PurchaseColumn::ItemTitle] = "=1+1";
    // Both spaces must survive the round trip through every reader.
    rows[1][PurchaseColumn::Address] = " 前后有空格 ";
    // Only the last row has a status, so the same column is empty in the first two rows.
    rows[2][PurchaseColumn::Status] = "已操作成功";
    return rows;
}

// A text as Python's repr writes it, for the texts of these tests (none holds a single quote or a
// backslash).
std::string pythonText(const std::string& text) {
    // Used to build the "A1 '1'" lines kCellsScript prints; for example, "张三" becomes "'张三'".
    return "'" + text + "'";
}

// Each test gets a fresh folder. The template is put at templateFile() inside that folder, and
// exportList hands the same folder to exportPurchaseList. m_rows and m_purchases must hold the
// same rows, because compare and the readers check against m_rows.
class TemplateExport : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
    // The list is built with the purchase columns' count, so every appended row is expected to
    // have that many cells.
    OrderList m_purchases{PurchaseColumn::Count};
    std::vector<std::vector<std::string>> m_rows = listRows();

    // Tests that change m_rows call fillList again themselves, since SetUp has already filled the
    // list from the old rows.
    void SetUp() override { fillList(); }
    void fillList() {
        // The list is cleared first, so a second fill does not append the rows after the first
        // fill's rows.
        m_purchases.clear();
        for (const auto& row : m_rows) {
            std::vector<std::string> gbk;
            // The list is given GBK texts, while m_rows stays in UTF-8, which is how the readers
            // give the cells back.
            for (const std::string& cell : row)
                gbk.push_back(utf8ToGbk(cell));
            m_purchases.appendRows({gbk});
        }
    }
    std::filesystem::path templateFile() const { return m_folder / kExportTemplateFile; }
    // A failed export is recorded with EXPECT, not ASSERT, so the test goes on with result.file as
    // it was returned.
    std::filesystem::path exportList() {
        const ExportResult result = exportPurchaseList(m_purchases, m_folder.path(), kNow);
        EXPECT_TRUE(result.ok()) << result.error;
        return result.file;
    }

    // The parsed output of kCompareScript. changed and added are space-separated part names in
    // sorted order, and recalculate is Python's repr of fullCalcOnLoad, such as "True".
    struct Comparison {
        std::vector<std::string> problems;
        std::string changed; // parts whose bytes changed or that are gone
        std::string added;
        std::string recalculate;
    };
    // m_rows is written as JSON because the script decides from its length which cells the list
    // wrote: the first len(rows) rows and the first 14 columns, starting at row 1. With 3 rows,
    // A1:N3 must be text in "@" format, and every other cell must equal the template's.
    Comparison compare(const std::filesystem::path& source, const std::filesystem::path& result) {
        const std::filesystem::path listFile = m_folder / "list.json";
        writeBytes(listFile, nlohmann::json(m_rows).dump());
        const ToolRun run = runPython(kCompareScript, {source.string(), result.string(), listFile.string()});
        EXPECT_TRUE(run.ok()) << run.output;
        Comparison comparison;
        std::istringstream lines(run.output);
        // Each prefix is cut off by its own length ("changed\t" is 8 characters, "added\t" 6,
        // "recalculate\t" 12). The empty line printed when there are no problems is skipped, so a
        // clean export gives an empty problems vector.
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("changed\t"))
                comparison.changed = line.substr(8);
            else if (line.starts_with("added\t"))
                comparison.added = line.substr(6);
            else if (line.starts_with("recalculate\t"))
                comparison.recalculate = line.substr(12);
            else if (!line.empty())
                comparison.problems.push_back(line);
        }
        return comparison;
    }

    // The first sheet's first rows as LibreOffice and xlsx2csv give them are the list's texts, and
    // LibreOffice keeps them as text cells when it saves the workbook again.
    void expectTextInEveryReader(const std::filesystem::path& result) {
        std::string output;
        const auto readings = firstSheetAsCsv(result, m_folder / "lo-csv", output);
        ASSERT_FALSE(readings.empty()) << output;
        for (const auto& [reader, text] : readings) {
            const Sheet back = readCsv(text);
            // The list's first row is expected in the CSV's first row, so the export writes from
            // the top row of the sheet.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < PurchaseColumn::Count; ++c)
                    EXPECT_EQ(back.text(r, c),
                              m_rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                        << reader << " " << r << "," << c;
        }
        // LibreOffice saves the export again as a workbook, to check that a save by a spreadsheet
        // does not turn the texts into numbers or formulas.
        const std::filesystem::path saved =
            convertWithLibreOffice(result, "xlsx:Calc MS Excel 2007 XML", m_folder / "lo-xlsx", output);
        ASSERT_FALSE(saved.empty()) << output;
        const SheetRead read = readXlsx(saved);
        ASSERT_TRUE(read.ok()) << read.error;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < PurchaseColumn::Count; ++c)
                if (!read.sheet.text(r, c).empty()) {
                    EXPECT_EQ(read.sheet.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].kind,
                              CellKind::Text)
                        << r << "," << c;
                }
    }
};

// openpyxl's template as it wrote it, and as LibreOffice saves it again (shared strings, its own
// styles and extensions).
TEST_F(TemplateExport, TemplatesOfOtherWritersKeptWhole) {
    // changedParts is written as kCompareScript prints it, with the names sorted and separated by
    // spaces.
    struct Writer {
        const char* name;
        bool savedByLibreOffice;
        // The first sheet and the text styles beside the template's; openpyxl asks for the
        // formulas to be calculated on opening already, LibreOffice does not, so the export does.
        const char* changedParts;
    };
    const Writer writers[] = {
        {"openpyxl", false, "xl/styles.xml xl/worksheets/sheet1.xml"},
        {"LibreOffice", true, "xl/styles.xml xl/workbook.xml xl/worksheets/sheet1.xml"},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::filesystem::path folder = m_folder / writer.name;
        std::filesystem::create_directories(folder);
        // For LibreOffice, made becomes the path of the re-saved copy. convertWithLibreOffice
        // gives an empty path on failure, and the next line checks for that.
        std::filesystem::path made = folder / "template.xlsx";
        ASSERT_TRUE(runPython(kTemplateScript, {made.string()}).ok());
        std::string output;
        if (writer.savedByLibreOffice)
            made = convertWithLibreOffice(made, "xlsx:Calc MS Excel 2007 XML", folder / "saved", output);
        ASSERT_FALSE(made.empty()) << output;
        // The old template is removed first, because std::filesystem::copy_file with default
        // options reports an error when the target exists, which it does from the second writer
        // on.
        std::filesystem::remove(templateFile());
        std::filesystem::copy_file(made, templateFile());
        // The template's bytes are kept so the end of the loop can check that the export left the
        // template file untouched.
        const std::string templateBytes = readBytes(templateFile());
        const std::filesystem::path result = exportList();
        const Comparison comparison = compare(templateFile(), result);
        // For both writers: no difference beyond the list's cells, no part added, and the workbook
        // asks for recalculation on opening.
        EXPECT_EQ(comparison.problems, std::vector<std::string>{});
        EXPECT_EQ(comparison.changed, writer.changedParts);
        EXPECT_EQ(comparison.added, "");
        EXPECT_EQ(comparison.recalculate, "True");
        expectTextInEveryReader(result);
        EXPECT_EQ(readBytes(templateFile()), templateBytes);
        std::filesystem::remove(result);
    }
}

// Cells that shared the formula of a cell the list writes over keep their formula; a spreadsheet
// would otherwise find them without one and call the workbook damaged, as it would for the order
// of calculation naming written-over cells, which goes.
TEST_F(TemplateExport, SharedFormulasOutliveTheirFirstCell) {
    const std::filesystem::path made = m_folder / "made.xlsx";
    ASSERT_TRUE(runPython(kTemplateScript, {made.string()}).ok());
    // kSharedFormulaScript reads made and writes the template. A1:A6 share A1's formula as si 0,
    // O1:O3 share O1's as si 1, and a calcChain part lists all nine cells.
    ASSERT_TRUE(runPython(kSharedFormulaScript, {made.string(), templateFile().string()}).ok());
    const std::filesystem::path result = exportList();
    const Comparison comparison = compare(templateFile(), result);
    EXPECT_EQ(comparison.problems, std::vector<std::string>{});
    // Beside the first sheet and the styles, the three parts that carry the order of calculation
    // change: the part itself, its content type and its relationship.
    EXPECT_EQ(comparison.changed, "[Content_Types].xml xl/_rels/workbook.xml.rels xl/calcChain.xml "
                                  "xl/styles.xml xl/worksheets/sheet1.xml");
    const std::string sheet = readZipPart(result, "xl/worksheets/sheet1.xml");
    // A4 only referred to A1's shared formula in the template. With A1:A3 written over, A4 gets
    // its own copy, shifted three rows: B1 becomes B4, and the absolute $B$1 stays. Its cached
    // value, 4*2 from the script, is kept.
    EXPECT_NE(sheet.find("<c r=\"A4\"><f>B4*2+$B$1</f><v>8</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"A6\"><f>B6*2+$B$1</f>"), std::string::npos) << sheet;
    // O1, the first cell of si 1, is column 15, outside the list's 14 columns, so it keeps its
    // formula and O2 can still refer to it.
    EXPECT_NE(sheet.find("<c r=\"O2\"><f t=\"shared\" si=\"1\"/>"), std::string::npos) << sheet;
    expectTextInEveryReader(result);
}

TEST_F(TemplateExport, EmptyListKeepsTheTemplatesCells) {
    ASSERT_TRUE(runPython(kTemplateScript, {templateFile().string()}).ok());
    // m_rows is cleared as well, so compare's JSON is an empty list and every cell, the captions'
    // row included, is compared with the template's.
    m_purchases.clear();
    m_rows.clear();
    const Comparison comparison = compare(templateFile(), exportList());
    EXPECT_EQ(comparison.problems, std::vector<std::string>{});
}

// Each case pairs a text with the cell XML expected for it. &, < and > are escaped, but quotes are
// not. Control characters and \r become _xHHHH_ with upper-case hex, while tab and newline pass
// unchanged. A text that already reads as such an escape, with either case of hex, gets its
// leading '_' written as _x005F_: "_x0041_" becomes "_x005F_x0041_". Texts that are not complete
// escapes ("_x004", "_xZZZZ_", "a_b__x", "订单_x") pass unchanged.
TEST(CellText, EscapedForXmlAndForTheSpreadsheetsOwnEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"a&b<c>d\"'", "a&amp;b&lt;c&gt;d\"'"},
        {"x\x01y\x1F", "x_x0001_y_x001F_"},
        {"a\rb", "a_x000D_b"},
        {"\t\n", "\t\n"},
        {"_x0041_", "_x005F_x0041_"},
        {"_x00e9_x", "_x005F_x00e9_x"},
        {"_x004", "_x004"},
        {"_xZZZZ_", "_xZZZZ_"},
        {"a_b__x", "a_b__x"},
        {"订单_x", "订单_x"},
    };
    for (const auto& [text, xml] : cases) {
        std::string out;
        appendCellText(out, text);
        EXPECT_EQ(out, xml) << text;
    }
}

// A text that holds what a spreadsheet reads as an escape ("_x0041_" for "A") or a character XML
// cannot hold comes back as it was.
TEST_F(TemplateExport, TextsLikeEscapesComeBackAsTheyWere) {
    // A text a reader would decode as an escape, a line break and a control character. fillList
    // rebuilds the list, since SetUp filled it from the old rows.
    m_rows[0][PurchaseColumn::ItemTitle] = "_x0041_ 不是A";
    m_rows[1][PurchaseColumn::ItemTitle] = "第一行\n第二行";
    m_rows[2][PurchaseColumn::ItemTitle] = "响铃\x07";
    fillList();
    // A one-cell template, so only the list's own cells are read back.
    writeXlsxFixture(templateFile(), {{text("模板")}});
    const std::filesystem::path result = exportList();
    const SheetRead read = readXlsx(result);
    ASSERT_TRUE(read.ok()) << read.error;
    std::string output;
    const std::filesystem::path csv = convertWithLibreOffice(
        result, "csv:Text - txt - csv (StarCalc):44,34,76", m_folder / "lo-csv", output);
    ASSERT_FALSE(csv.empty()) << output;
    const Sheet libreOffice = readCsv(readBytes(csv));
    // Our own reader and LibreOffice must both give each title back as it was, for example
    // "响铃\x07" with its control character.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(read.sheet.text(r, PurchaseColumn::ItemTitle),
                  m_rows[static_cast<std::size_t>(r)][PurchaseColumn::ItemTitle]);
        EXPECT_EQ(libreOffice.text(r, PurchaseColumn::ItemTitle),
                  m_rows[static_cast<std::size_t>(r)][PurchaseColumn::ItemTitle]);
    }
}

// A template workbook of openpyxl's whose first sheet is given as XML, in the shapes writers
// produce: bold is the workbook's style 1.
constexpr const char* kSheetShapeScript = R"py(
import sys, zipfile, openpyxl
from openpyxl.styles import Font
target, sheet_file = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
wb.active["A1"].font = Font(bold=True)
wb.create_sheet("汇总")["A1"] = "合计"
wb.save(target)
parts = {}
with zipfile.ZipFile(target) as z:
    for name in z.namelist():
        parts[name] = z.read(name)
parts["xl/worksheets/sheet1.xml"] = open(sheet_file, "rb").read()
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
)py";

// The first sheet's cells as openpyxl reads them ("A4 4", bold ones marked), and its merged ranges.
constexpr const char* kCellsScript = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows():
    for cell in row:
        if cell.value is not None or cell.font.b:
            print(f"{cell.coordinate} {cell.value!r}" + (" bold" if cell.font.b else ""))
print("merged " + " ".join(sorted(str(m) for m in ws.merged_cells.ranges)))
)py";

// One hand-written first sheet, and what openpyxl must read from the export made over it.
struct SheetShape {
    const char* name;
    std::string sheetXml;
    // Lines in kCellsScript's form, the coordinate followed by Python's repr of the value, for
    // example "P1 9".
    std::vector<std::string> templateCells; // what openpyxl reads besides the list's cells
    std::vector<std::string> boldListCells; // list cells that keep a bold style
    // The merged ranges expected after the export, separated by spaces; an empty string stands for
    // none.
    std::string merged;
};

// Wraps a sheet body in the XML declaration and a worksheet element in the main spreadsheet
// namespace.
std::string worksheet(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           body + "</worksheet>";
}

TEST_F(TemplateExport, SheetsOfEveryShape) {
    // The export writes A1:N3. Rows without r follow one another, so the second shape places 4 in
    // A4 and 5 in B5, and only those two survive. Row style 1 (bold) on rows 2 and 1 carries into
    // the cells the list writes in them, and B2's own style 1 stays bold. The formula in A2 is
    // written over. A merged range is dropped when its first cell is written (A1:B1, N3:O4, C2:D2)
    // and kept when it lies beside the list (P1:Q2).
    const SheetShape shapes[] = {
        {"no cells", worksheet(R"(<dimension ref="A1"/><sheetData/>)"), {}, {}, ""},
        {"rows and cells without references",
         worksheet("<sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row/><row><c/><c><v>3</v></c></row>"
                   "<row><c><v>4</v></c></row><row><c/><c><v>5</v></c></row></sheetData>"),
         {"A4 4", "B5 5"},
         {},
         ""},
        {"prefixed elements",
         R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
         R"(<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>旧</x:t></x:is></x:c><x:c r="P1"><x:v>9</x:v></x:c>)"
         R"(</x:row><x:row r="5"><x:c r="B5"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
         {"P1 9", "B5 5"},
         {},
         ""},
        {"rows between and after the list's, a row style",
         worksheet(
             R"(<sheetData><row r="2" s="1" customFormat="1" spans="16:16"><c r="P2"><v>2</v></c></row>)"
             R"(<row r="5"><c r="A5"><v>5</v></c></row><row r="7"><c r="A7"><v>7</v></c></row></sheetData>)"),
         {"P2 2", "A5 5", "A7 7"},
         {"A2", "B2", "C2", "D2", "E2", "F2", "G2", "H2", "I2", "J2", "K2", "L2", "M2", "N2"},
         ""},
        {"a row and cells written as one tag, a formula written over",
         worksheet(
             R"(<sheetData><row r="1" s="1" customFormat="1"/><row r="2"><c r="A2"><f>1+1</f><v>2</v></c>)"
             R"(<c r="B2" s="1"/><c r="C2"/></row></sheetData>)"),
         {},
         {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "J1", "K1", "L1", "M1", "N1", "B2"},
         ""},
        {"merged ranges in and beside the list",
         worksheet(
             R"(<sheetData><row r="1"><c r="P1"><v>1</v></c></row></sheetData><mergeCells count="3">)"
             R"(<mergeCell ref="A1:B1"/><mergeCell ref="N3:O4"/><mergeCell ref="P1:Q2"/></mergeCells>)"),
         {"P1 1"},
         {},
         "P1:Q2"},
        {"merged ranges only in the list",
         worksheet(R"(<sheetData/><mergeCells count="1"><mergeCell ref="C2:D2"/></mergeCells>)"),
         {},
         {},
         ""},
    };
    for (const SheetShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::filesystem::path sheetFile = m_folder / "sheet.xml";
        writeBytes(sheetFile, shape.sheetXml);
        std::filesystem::remove(templateFile());
        const ToolRun made = runPython(kSheetShapeScript, {templateFile().string(), sheetFile.string()});
        ASSERT_TRUE(made.ok()) << made.output;
        const std::filesystem::path result = exportList();
        const ToolRun read = runPython(kCellsScript, {result.string()});
        ASSERT_TRUE(read.ok()) << read.output;
        std::vector<std::string> expected = shape.templateCells;
        // The expected lines are the template's surviving cells plus every list cell that has text
        // or keeps bold. For example, c=0, r=0 gives "A1 '1'", and an empty bold cell gives its
        // coordinate with "None bold".
        for (std::size_t r = 0; r < m_rows.size(); ++r)
            for (int c = 0; c < PurchaseColumn::Count; ++c) {
                const std::string reference = columnLetters(c) + std::to_string(r + 1);
                const std::string& text = m_rows[r][static_cast<std::size_t>(c)];
                const bool bold = std::find(shape.boldListCells.begin(), shape.boldListCells.end(),
                                            reference) != shape.boldListCells.end();
                if (!text.empty() || bold)
                    expected.push_back(reference + " " + (text.empty() ? "None" : pythonText(text)) +
                                       (bold ? " bold" : ""));
            }
        // kCellsScript prints the merged line even with no ranges, as "merged " with nothing after
        // the space.
        expected.push_back("merged " + shape.merged);
        std::vector<std::string> lines;
        std::istringstream output(read.output);
        for (std::string line; std::getline(output, line);)
            lines.push_back(line);
        // Both sides are sorted, since the script prints in sheet order and the expected lines are
        // built shape cells first.
        std::sort(expected.begin(), expected.end());
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, expected);
        std::filesystem::remove(result);
    }
}

} // namespace
} // namespace dropship
