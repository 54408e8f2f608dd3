// What telling progress and activity costs a job: a job appending 100,000 purchase rows, telling
// its progress and one activity line for every row (more than any real job tells), as a ratio to
// the same job with no sink for either (goal: at most 1.05). The window reads the sink on a timer
// of its own, so the job's cost is the sink's alone.

#include "../bench_timing.h"
#include "jobs/job_context.h"
#include "jobs/scaled_pacer.h"
#include "model/order_columns.h"

#include <array>
#include <memory>
#include <string>

namespace dropship {
namespace {

constexpr int kRows = 100'000;

struct NoNotices : Notices {
    void information(const std::string&, std::stop_token) override {}
    void reminder(const std::string&, std::stop_token) override {}
    void setClipboardText(const std::string&, std::stop_token) override {}
};

// The job: a row as the purchase fetch appends it, with its progress text and activity line.
void appendingJob(JobContext& job) {
    const std::string title = "\xcf\xc4\xbc\xbe\xd0\xc2\xbf\xee"; // GBK text of a title
    for (int i = 0; i < kRows; ++i) {
        const std::string number = std::to_string(3'000'000'000'000LL + i);
        job.progress("淘宝订单：第 " + std::to_string(i / 100 + 1) + " 页，第 " + std::to_string(i + 1) +
                     " 行");
        std::array<std::string_view, PurchaseColumn::Count> cells{};
        cells[PurchaseColumn::OrderNumber] = number;
        cells[PurchaseColumn::ItemTitle] = title;
        if (!job.purchases().appendRow(cells, PurchaseColumn::No))
            return;
        job.activity("订单 " + number + "：已添加");
    }
}

double runJob(bool reporting) {
    JobGate gate;
    NoNotices notices;
    ScaledPacer pacer(0.0);
    auto purchases = std::make_unique<OrderList>(PurchaseColumn::Count);
    OrderList sales(SalesColumn::Count);
    CollectingActivity sink;
    JobContext job(gate, notices, pacer, *purchases, sales, {}, {}, reporting ? &sink : nullptr,
                   JobKind::PurchaseFetch);
    const double seconds = bench::secondsOf([&] { appendingJob(job); });
    benchmark::DoNotOptimize(purchases->rowCount());
    return seconds;
}

void BM_AppendingJobWithProgressAndActivity(benchmark::State& state) {
    double measured = 0;
    double baseline = 0;
    for (auto _ : state) {
        // Alternated, so that the machine's load falls on both alike.
        const double seconds = runJob(true);
        state.SetIterationTime(seconds);
        measured += seconds;
        baseline += runJob(false);
    }
    bench::reportRatio(state, measured, baseline);
}
BENCHMARK(BM_AppendingJobWithProgressAndActivity)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
