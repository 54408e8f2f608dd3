// Export and import of a 100,000-row purchase list, each timed against the list file's own save
// and load of the same list in the same run (counter "ratio"): what a spreadsheet costs next to
// the program's own file.
#include "../bench_timing.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "sheets/order_import.h"
#include "sheets/purchase_export.h"
#include "sheets/sheet_file.h"
#include "sheets/xlsx_writer.h"
#include "text/gbk.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <random>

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
    }
    ~Workspace() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path listFile;
    std::filesystem::path orderFile;
    OrderList list{PurchaseColumn::Count};
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

using bench::secondsOf;

void BM_ExportPurchaseList(benchmark::State& state) {
    Workspace& space = workspace();
    double measured = 0;
    double baseline = 0;
    int second = 0;
    for (auto _ : state) {
        const DateTime now{2024, 5, 12, 10, 0, ++second};
        ExportResult result;
        const double seconds = secondsOf([&] { result = exportPurchaseList(space.list, space.folder, now); });
        if (!result.ok())
            state.SkipWithError(result.error.c_str());
        std::filesystem::remove(result.file);
        state.SetIterationTime(seconds);
        measured += seconds;
        baseline += secondsOf([&] { benchmark::DoNotOptimize(saveList(space.list, space.listFile)); });
    }
    bench::reportRatio(state, measured, baseline);
}

void BM_ImportOrderFile(benchmark::State& state) {
    Workspace& space = workspace();
    double measured = 0;
    double baseline = 0;
    for (auto _ : state) {
        OrderList sales(SalesColumn::Count);
        const double seconds = secondsOf([&] {
            ReadLimits limits;
            limits.maxColumns = kImportColumnLimit;
            const SheetRead read = readSheetFile(space.orderFile, limits);
            benchmark::DoNotOptimize(importOrderSheet(read.sheet, sales));
        });
        if (sales.rowCount() != kRows)
            state.SkipWithError("import lost rows");
        state.SetIterationTime(seconds);
        measured += seconds;
        OrderList loaded(PurchaseColumn::Count);
        baseline += secondsOf([&] { benchmark::DoNotOptimize(loadList(loaded, space.listFile)); });
    }
    bench::reportRatio(state, measured, baseline);
}

BENCHMARK(BM_ExportPurchaseList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOrderFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
