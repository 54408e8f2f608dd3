// Export and import of a 100,000-row purchase list, each timed against the list file's own save
// and load of the same list in the same run (counter "ratio"): what a spreadsheet costs next to
// the program's own file. Then the same import and export beside the fastest independent tools
// here (measured: gnumeric's ssconvert reads a 100,000-row workbook in about the time xlsx2csv
// takes, LibreOffice and openpyxl take longer; Python's xlsxwriter writes one about three times
// faster than ssconvert), run as processes on the same files ("ratio" = ours / theirs), the
// export into a template workbook beside the export without one, and the import's peak memory
// above the resting size (counter "peak_MB"), for 6 and for 32 columns.
#include "../bench_timing.h"
#include "jobs/job_gate.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "sales/sales_merge.h"
#include "sheets/order_import.h"
#include "sheets/purchase_export.h"
#include "sheets/sheet_file.h"
#include "sheets/xlsx_writer.h"
#include "text/gbk.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dropship {
namespace {

constexpr int kRows = 100000;

// Purchase rows with the shapes the fetch jobs write: Chinese titles, names and addresses,
// 16-digit order numbers, waybill numbers, a trace address, some cells empty.
std::vector<std::string> purchaseRow(int n, std::mt19937& random) {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (const char* word : {"夏季", "纯棉", "短袖", "保温杯", "大容量", "拖鞋", "小风扇", "浙江省",
                                 "杭州市", "西湖区", "文三路", "王", "李", "芳", "伟"})
            out.push_back(utf8ToGbk(word));
        return out;
    }();
    auto word = [&] { return words[random() % words.size()]; };
    auto digits = [&](int count) {
        std::string text = std::to_string(1 + random() % 9);
        while (static_cast<int>(text.size()) < count)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    std::vector<std::string> row(PurchaseColumn::Count);
    row[PurchaseColumn::No] = std::to_string(n + 1);
    row[PurchaseColumn::OrderTime] = "2024-05-1" + std::to_string(random() % 10) + " 10:3" +
                                     std::to_string(random() % 10) + ":0" + std::to_string(random() % 10);
    row[PurchaseColumn::Source] = utf8ToGbk(random() % 4 ? "淘宝" : "阿里");
    row[PurchaseColumn::OrderNumber] = digits(16);
    row[PurchaseColumn::ItemTitle] = word() + word() + word() + word();
    if (random() % 10) {
        row[PurchaseColumn::Recipient] = word() + word();
        row[PurchaseColumn::Mobile] = "13" + digits(9);
        row[PurchaseColumn::Address] = word() + " " + word() + " " + word() + word() + digits(3);
        row[PurchaseColumn::WaybillNumber] = "YT" + digits(13);
        row[PurchaseColumn::Carrier] = utf8ToGbk("圆通速递");
    }
    row[PurchaseColumn::TraceAddress] =
        "https://buyertrade.taobao.com/trace/trace_detail.htm?tId=" + digits(16);
    row[PurchaseColumn::AccountName] = utf8ToGbk("小蜜蜂百货店");
    return row;
}

struct Workspace {
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sheets_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::mt19937 random(20240512);
        std::vector<std::vector<std::string>> rows;
        for (int n = 0; n < kRows; ++n)
            rows.push_back(purchaseRow(n, random));
        list.appendRows(std::move(rows));
        listFile = folder / kPurchaseListFile;
        if (!saveList(list, listFile).ok)
            std::abort();
        // The import reads an order file: the same rows under the headers the import knows.
        Sheet sheet;
        const char* headers[] = {"订单编号",   "订单创建时间", "宝贝标题",
                                 "收货人姓名", "联系手机",     "收货地址"};
        const int columns[] = {PurchaseColumn::OrderNumber, PurchaseColumn::OrderTime,
                               PurchaseColumn::ItemTitle,   PurchaseColumn::Recipient,
                               PurchaseColumn::Mobile,      PurchaseColumn::Address};
        for (int c = 0; c < 6; ++c)
            sheet.set(0, c, {headers[c], CellKind::Text});
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 6; ++c)
                sheet.set(r + 1, c, {gbkToUtf8(list.cell(r, columns[c])), CellKind::Text});
        orderFile = folder / "orders.xlsx";
        if (!writeXlsx(orderFile, sheet, TextArea{}).ok())
            std::abort();
        // The same orders among 26 more columns, as the marketplace's full export has them.
        for (int r = 0; r <= kRows; ++r)
            for (int c = 6; c < 32; ++c)
                sheet.set(r, c,
                          {r == 0 ? "列" + std::to_string(c) : "其他内容" + std::to_string(r % 1000),
                           CellKind::Text});
        wideOrderFile = folder / "orders-32.xlsx";
        if (!writeXlsx(wideOrderFile, sheet, TextArea{}).ok())
            std::abort();
        // The purchase list as CSV for the independent writer, which writes it as a text workbook.
        listCsv = folder / "purchases.csv";
        std::ofstream csv(listCsv, std::ios::binary);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < PurchaseColumn::Count; ++c) {
                std::string cell = gbkToUtf8(list.cell(r, c));
                std::string quoted = "\"";
                for (char ch : cell)
                    quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                csv << (c ? "," : "") << quoted << '"';
            }
            csv << "\n";
        }
    }
    ~Workspace() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path listFile;
    std::filesystem::path orderFile;
    std::filesystem::path wideOrderFile;
    std::filesystem::path listCsv;
    OrderList list{PurchaseColumn::Count};
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

using bench::secondsOf;

// One export of the list into folder, timed; the workbook is removed again.
double timedExport(benchmark::State& state, const OrderList& list, const std::filesystem::path& folder,
                   const DateTime& now) {
    ExportResult result;
    const double seconds = secondsOf([&] { result = exportPurchaseList(list, folder, now); });
    if (!result.ok())
        state.SkipWithError(result.error.c_str());
    std::filesystem::remove(result.file);
    return seconds;
}

void BM_ExportPurchaseList(benchmark::State& state) {
    Workspace& space = workspace();
    double measured = 0;
    double baseline = 0;
    int second = 0;
    for (auto _ : state) {
        const DateTime now{2024, 5, 12, 10, 0, ++second};
        const double seconds = timedExport(state, space.list, space.folder, now);
        state.SetIterationTime(seconds);
        measured += seconds;
        baseline += secondsOf([&] { benchmark::DoNotOptimize(saveList(space.list, space.listFile)); });
    }
    bench::reportRatio(state, measured, baseline);
}

// The import as the window runs it: the file read, then its rows merged into the list by order
// number in one step.
void importInto(OrderList& sales, const std::filesystem::path& file) {
    const OrderList purchases(PurchaseColumn::Count);
    SalesMerge merge(sales, purchases);
    JobGate gate;
    OrderFileImport import = readOrderFile(file);
    mergeImportedRows(import.found, sales, merge, gate);
}

void BM_ImportOrderFile(benchmark::State& state) {
    Workspace& space = workspace();
    double measured = 0;
    double baseline = 0;
    for (auto _ : state) {
        OrderList sales(SalesColumn::Count);
        const double seconds = secondsOf([&] { importInto(sales, space.orderFile); });
        if (sales.rowCount() != kRows)
            state.SkipWithError("import lost rows");
        state.SetIterationTime(seconds);
        measured += seconds;
        OrderList loaded(PurchaseColumn::Count);
        baseline += secondsOf([&] { benchmark::DoNotOptimize(loadList(loaded, space.listFile)); });
    }
    bench::reportRatio(state, measured, baseline);
}

// Runs a program and waits for it; false when it could not run or failed.
bool runProgram(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& argument : argv)
        args.push_back(argument.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A value of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key + ":"))
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// The import of a 100,000-row order file as the window runs it (read, then appended), against
// gnumeric's ssconvert reading the same workbook into CSV.
void BM_ImportBesideSsconvert(benchmark::State& state) {
    Workspace& space = workspace();
    double measured = 0;
    double baseline = 0;
    for (auto _ : state) {
        OrderList sales(SalesColumn::Count);
        const double seconds = secondsOf([&] { importInto(sales, space.orderFile); });
        if (sales.rowCount() != kRows)
            state.SkipWithError("import lost rows");
        state.SetIterationTime(seconds);
        measured += seconds;
        const std::filesystem::path out = space.folder / "ssconvert.csv";
        bool ran = false;
        baseline += secondsOf([&] {
            ran = runProgram({"/usr/bin/ssconvert", space.orderFile.string(), out.string()});
        });
        if (!ran)
            state.SkipWithError("ssconvert did not run (scripts/setup installs gnumeric)");
        std::filesystem::remove(out);
    }
    bench::reportRatio(state, measured, baseline);
}

// The purchase list's export against Python's xlsxwriter writing the same 100,000 x 14 cells as
// text (from a CSV it reads first, which is part of its work as the list is of ours).
void BM_ExportBesideXlsxwriter(benchmark::State& state) {
    Workspace& space = workspace();
    const std::string script = R"(
import sys, csv, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[2], {"constant_memory": True})
ws = wb.add_worksheet()
text = wb.add_format({"num_format": "@"})
for r, row in enumerate(csv.reader(open(sys.argv[1], encoding="utf-8", newline=""))):
    for c, value in enumerate(row):
        ws.write_string(r, c, value, text)
wb.close()
)";
    const std::filesystem::path scriptFile = space.folder / "write.py";
    std::ofstream(scriptFile) << script;
    double measured = 0;
    double baseline = 0;
    int second = 0;
    for (auto _ : state) {
        const DateTime now{2024, 5, 13, 10, 0, ++second};
        const double seconds = timedExport(state, space.list, space.folder, now);
        state.SetIterationTime(seconds);
        measured += seconds;
        const std::filesystem::path out = space.folder / "xlsxwriter.xlsx";
        bool ran = false;
        baseline += secondsOf([&] {
            ran = runProgram({"/usr/bin/python3", scriptFile.string(), space.listCsv.string(), out.string()});
        });
        if (!ran)
            state.SkipWithError("python3-xlsxwriter did not run");
        std::filesystem::remove(out);
    }
    bench::reportRatio(state, measured, baseline);
}

// Peak memory of the import above the resting size, for the 6-column file (range 0) and the one
// with 32 columns (range 1): the kernel's high-water mark is reset before each import.
void BM_ImportPeakMemory(benchmark::State& state) {
    Workspace& space = workspace();
    const std::filesystem::path& file = state.range(0) == 0 ? space.orderFile : space.wideOrderFile;
    double peak = 0;
    for (auto _ : state) {
        // Memory the heap keeps after freeing (the workspace's building) would be reused unseen.
        ::malloc_trim(0);
        const long resting = statusKilobytes("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to the current size
        OrderList sales(SalesColumn::Count);
        const double seconds = secondsOf([&] { importInto(sales, file); });
        if (sales.rowCount() != kRows)
            state.SkipWithError("import lost rows");
        state.SetIterationTime(seconds);
        peak = std::max(peak, (statusKilobytes("VmHWM") - resting) / 1024.0);
    }
    state.counters["peak_MB"] = peak;
}

// The export into a template workbook (its package copied, the list written into its first sheet)
// against the same export without a template in the same run (a new workbook written by
// libxlsxwriter): what keeping the template costs.
void BM_ExportIntoTemplate(benchmark::State& state) {
    Workspace& space = workspace();
    const std::filesystem::path folder = space.folder / "with-template";
    std::filesystem::create_directories(folder);
    const std::filesystem::path scriptFile = space.folder / "template.py";
    std::ofstream(scriptFile) << R"py(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "采购明细"
for column in range(1, 15):
    cell = ws.cell(row=1, column=column, value=f"第{column}列")
    cell.font, cell.fill = Font(bold=True), PatternFill("solid", fgColor="FFFFFF00")
for column, width in (("A", 8), ("D", 24), ("E", 40), ("H", 40)):
    ws.column_dimensions[column].width = width
ws.freeze_panes = "A2"
ws["P1"] = "=COUNTA(D:D)"
wb.create_sheet("汇总")["A1"] = "合计"
wb.save(sys.argv[1])
)py";
    if (!runProgram({"/usr/bin/python3", scriptFile.string(), (folder / kExportTemplateFile).string()})) {
        state.SkipWithError("python3-openpyxl did not run");
        return;
    }
    double measured = 0;
    double baseline = 0;
    int second = 0;
    for (auto _ : state) {
        const DateTime now{2024, 5, 14, 10, 0, ++second};
        const double seconds = timedExport(state, space.list, folder, now);
        state.SetIterationTime(seconds);
        measured += seconds;
        baseline += timedExport(state, space.list, space.folder, now);
    }
    bench::reportRatio(state, measured, baseline);
}

BENCHMARK(BM_ImportBesideSsconvert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportBesideXlsxwriter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPeakMemory)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportIntoTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPurchaseList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOrderFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
