// Undo of a 100,000-row clear, with the list's table model attached and brought up to date: the
// absolute time the user waits after Ctrl+Z, and after the clear itself. No ratio: the undoable
// clear only moves the rows into the undo step (a pointer swap), a cost no user has to compare
// with. A few iterations: each builds a 100,000-row list first, which takes far longer than both.
//   BM_UndoOfClear:          undo_ms, and clear_ms of the undoable clear before it
//   BM_FreeingClear:         clear_ms of a clear that frees the rows (what a clear cost before undo)
#include "../bench_timing.h"
#include "listmodel/order_table_model.h"
#include "model/list_undo.h"
#include "model/order_columns.h"
#include "text/gbk.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace dropship {
namespace {

constexpr int kRows = 100'000;

std::vector<std::vector<std::string>> rows() {
    static const std::string title = utf8ToGbk("夏季新款雪纺连衣裙女装中长款");
    static const std::string recipient = utf8ToGbk("张三");
    static const std::string address = utf8ToGbk("浙江省杭州市西湖区文三路100号");
    static const std::string carrier = utf8ToGbk("圆通速递");
    std::vector<std::vector<std::string>> all;
    all.reserve(kRows);
    for (int n = 1; n <= kRows; ++n)
        all.push_back({std::to_string(n), "2024-06-01 10:00:00", std::to_string(3'100'000'000'000'000LL + n),
                       title, recipient, "13800001111", address, "YT" + std::to_string(900'000 + n), carrier,
                       "", "", "", ""});
    return all;
}

struct Attached {
    Attached() : list(std::make_shared<OrderList>(SalesColumn::Count)) {
        list->appendRows(rows());
        model = std::make_unique<OrderTableModel>(list, QStringList(SalesColumn::Count, QStringLiteral("c")));
    }
    std::shared_ptr<OrderList> list;
    std::unique_ptr<OrderTableModel> model;
};

using bench::secondsOf;

void BM_UndoOfClear(benchmark::State& state) {
    double undoSeconds = 0;
    double clearSeconds = 0;
    for (auto _ : state) {
        Attached attached;
        ListUndo undo;
        clearSeconds += secondsOf([&] {
            undo.deleteAll(*attached.list, "clear");
            attached.model->flushChanges();
        });
        const double seconds = secondsOf([&] {
            undo.undo();
            attached.model->flushChanges();
        });
        state.SetIterationTime(seconds);
        undoSeconds += seconds;
        if (attached.model->rowCount() != kRows)
            state.SkipWithError("rows missing after undo");
    }
    state.counters["undo_ms"] = undoSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["clear_ms"] = clearSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UndoOfClear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FreeingClear(benchmark::State& state) {
    double clearSeconds = 0;
    for (auto _ : state) {
        Attached plain;
        const double seconds = secondsOf([&] {
            plain.list->clear();
            plain.model->flushChanges();
        });
        state.SetIterationTime(seconds);
        clearSeconds += seconds;
    }
    state.counters["clear_ms"] = clearSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FreeingClear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace dropship

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
