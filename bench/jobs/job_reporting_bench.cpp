// What telling progress and activity costs a job that appends 100,000 purchase rows, as a ratio to
// the same job with no sink for either (goal: at most 1.05). Two ways of telling:
// - per page, as the fetch jobs tell: rows appended in pages of 100, a progress text and an
//   activity line for each page;
// - per row, more than any real job tells: a progress text and an activity line for every row.
// The job formats its texts in both runs alike; the difference is the sink's storing. The window
// reads the sink on a timer of its own, so the job's cost is the sink's alone.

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
constexpr int kRowsPerPage = 100;

struct NoNotices : Notices {
    void information(const std::string&, std::stop_token) override {}
    void reminder(const std::string&, std::stop_token) override {}
    void setClipboardText(const std::string&, std::stop_token) override {}
};

enum class Telling { PerPage, PerRow };

// The job: rows as the purchase fetch appends them, with its progress texts and activity lines.
void appendingJob(JobContext& job, Telling telling) {
    const std::string title = "\xcf\xc4\xbc\xbe\xd0\xc2\xbf\xee"; // GBK text of a title
    for (int page = 0; page < kRows / kRowsPerPage; ++page) {
        if (telling == Telling::PerPage)
            job.progress("淘宝订单：第 " + std::to_string(page + 1) + " 页");
        for (int i = page * kRowsPerPage; i < (page + 1) * kRowsPerPage; ++i) {
            const std::string number = std::to_string(3'000'000'000'000LL + i);
            if (telling == Telling::PerRow)
                job.progress("淘宝订单：第 " + std::to_string(page + 1) + " 页，第 " + std::to_string(i + 1) +
                             " 行");
            std::array<std::string_view, PurchaseColumn::Count> cells{};
            cells[PurchaseColumn::OrderNumber] = number;
            cells[PurchaseColumn::ItemTitle] = title;
            if (!job.purchases().appendRow(cells, PurchaseColumn::No))
                return;
            if (telling == Telling::PerRow)
                job.activity("订单 " + number + "：已添加");
        }
        if (telling == Telling::PerPage)
            job.activity("淘宝订单第 " + std::to_string(page + 1) + " 页：" + std::to_string(kRowsPerPage) +
                         " 个订单");
    }
}

double runJob(Telling telling, bool reporting) {
    JobGate gate;
    NoNotices notices;
    ScaledPacer pacer(0.0);
    auto purchases = std::make_unique<OrderList>(PurchaseColumn::Count);
    OrderList sales(SalesColumn::Count);
    CollectingActivity sink;
    JobContext job(gate, notices, pacer, *purchases, sales, {}, {}, reporting ? &sink : nullptr,
                   JobKind::PurchaseFetch);
    const double seconds = bench::threadSecondsOf([&] { appendingJob(job, telling); });
    benchmark::DoNotOptimize(purchases->rowCount());
    return seconds;
}

void measure(benchmark::State& state, Telling telling) {
    double measured = 0;
    double baseline = 0;
    bool reportingFirst = true;
    for (auto _ : state) {
        // Alternated, and each first every other time, so that neither the machine's load nor
        // what the run before left in the allocator falls on one of them alone.
        double seconds = 0;
        if (reportingFirst) {
            seconds = runJob(telling, true);
            baseline += runJob(telling, false);
        } else {
            baseline += runJob(telling, false);
            seconds = runJob(telling, true);
        }
        reportingFirst = !reportingFirst;
        state.SetIterationTime(seconds);
        measured += seconds;
    }
    bench::reportRatio(state, measured, baseline);
}

void BM_AppendingJobTellingEveryPage(benchmark::State& state) {
    measure(state, Telling::PerPage);
}
void BM_AppendingJobTellingEveryRow(benchmark::State& state) {
    measure(state, Telling::PerRow);
}

BENCHMARK(BM_AppendingJobTellingEveryPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(9);
BENCHMARK(BM_AppendingJobTellingEveryRow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(9);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
