// Reading a 100,000-record order export into an empty sales list (each record merged by its order
// number, as every fetch does), against the floor of any reader measured in the same run: one
// memchr pass over the report text. Counter ratio_vs_memchr.

#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/sales_merge.h"
#include "sales/sales_report_parser.h"
#include "sim/routes/sales_report_writer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>

namespace dropship {
namespace {

constexpr int kRecords = 100'000;

const std::string& bigReport() {
    static const std::string text = [] {
        std::vector<sim::SalesReportRow> rows;
        rows.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const std::string n = std::to_string(i);
            rows.push_back({"15930000" + std::string(8 - std::min<std::size_t>(8, n.size()), '0') + n,
                            i % 3 == 0 ? "请尽快发货，谢谢" : "", "收件人" + n,
                            "浙江省 杭州市 西湖区 文三路" + n + "号 某某小区3幢2单元" + n + "室",
                            i % 5 == 0 ? "0571-8888" + n : "", i % 5 == 0 ? "" : "1380000" + n,
                            "2016-01-28 09:05:07", "夏季新款纯棉短袖T恤 男士圆领宽松 白色 XL 款号" + n});
        }
        return sim::salesReportText(rows);
    }();
    return text;
}

// The floor of any reader: one memchr pass over the report text (its line breaks counted).
std::size_t memchrPass(std::string_view text) {
    std::size_t found = 0;
    const char* const end = text.data() + text.size();
    for (const char* pos = text.data();
         (pos = static_cast<const char*>(std::memchr(pos, '\n', static_cast<std::size_t>(end - pos)))) !=
         nullptr;
         ++pos)
        ++found;
    return found;
}

// CPU time of this thread: the machine runs other work beside the benchmark, and both sides of
// the ratio are single-threaded.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_ParseSalesReport(benchmark::State& state) {
    const std::string& text = bigReport();
    double parseTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        // Floor and parse alternate, so that both see the same machine.
        state.PauseTiming();
        double start = threadSeconds();
        benchmark::DoNotOptimize(memchrPass(text));
        floorTotal += threadSeconds() - start;
        auto sales = std::make_unique<OrderList>(SalesColumn::Count);
        const OrderList purchases(PurchaseColumn::Count);
        auto merge = std::make_unique<SalesMerge>(*sales, purchases);
        JobGate gate;
        JobList list(*sales, gate);
        state.ResumeTiming();
        start = threadSeconds();
        benchmark::DoNotOptimize(mergeSalesReportRows(text, list, *merge));
        parseTotal += threadSeconds() - start;
        state.PauseTiming();
        if (sales->rowCount() != kRecords)
            state.SkipWithError("wrong row count");
        merge.reset();
        sales.reset();
        state.ResumeTiming();
    }
    state.counters["ratio_vs_memchr"] = parseTotal / floorTotal;
    state.counters["memchr_ms"] = floorTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parseTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ParseSalesReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MemchrPassFloor(benchmark::State& state) {
    const std::string& text = bigReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(memchrPass(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_MemchrPassFloor)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
