// The matching scan of a whole batch run, shipping replaced by a recorder that fails every
// attempt (so that the scan goes on to every pair there is), on even and skewed lists (see
// matching_lists.h).
//
// BM_MatchingAgainstPlainScan: the indexed scan against the plain alternative measured in the same
//   run: a scan of all sale x purchase pairs on the cells read once into memory (times read once),
//   testing each pair as the pairing rule does. 10,000 x 10,000; 100,000 x 100,000 would take the
//   plain scan minutes. Both must make the same attempts.
// BM_MatchingGrowth: the indexed scan alone at 10,000, 100,000 and 1,000,000 rows a list; the growth
//   exponent from 10,000 to 1,000,000 (log of the time ratio over log 100). Goal: exponent at most
//   1.25 on both spreads, 1,000,000 x 1,000,000 under 10 s.
// BM_Preview100k: the match preview (the same scan, every row's checks, reasons and risks) against
//   the batch scan's own time on the same 100,000 x 100,000 lists. Goal: ratio at most 3.

#include "../bench_timing.h"
#include "matching_lists.h"
#include "shipping/match_preview.h"
#include "shipping/matching_scan.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "text/date_time_text.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>

namespace dropship {
namespace {

using bench::Lists;
using bench::listsOf;
using bench::Spread;
using bench::threadSecondsOf;

using Attempts = std::vector<std::pair<RowId, RowId>>;

// One batch run's matching: every candidate sales row scanned, every pair recorded.
Attempts indexedScan(const Lists& lists) {
    Attempts attempts;
    const PairShipper record = [&attempts](const ShippingPair& pair) {
        attempts.emplace_back(pair.sales, pair.purchase);
        return ShipResult::Failed;
    };
    PurchaseIndex index(*lists.purchases);
    for (int row = 0; row < lists.sales->rowCount(); ++row) {
        const RowId id = lists.sales->rowId(row);
        if (isShippingCandidate(*lists.sales, id))
            shipMatchingPurchases(*lists.sales, *lists.purchases, id, index, record);
    }
    return attempts;
}

// The plain alternative: every purchase's cells read once, then every sale tested against every
// purchase in list order.
Attempts plainScan(const Lists& lists) {
    struct Purchase {
        RowId id;
        std::string recipient;
        std::string mobile;
        bool hasWaybill;
        DateTime time;
    };
    std::vector<Purchase> purchases;
    lists.purchases->forEachRowWithId([&purchases](RowId id, const PackedRow& cells) {
        purchases.push_back({id, std::string(cells.cell(PurchaseColumn::Recipient)),
                             std::string(cells.cell(PurchaseColumn::Mobile)),
                             !cells.cell(PurchaseColumn::WaybillNumber).empty(),
                             textToDateTime(cells.cell(PurchaseColumn::OrderTime))});
    });
    Attempts attempts;
    for (int row = 0; row < lists.sales->rowCount(); ++row) {
        const RowId id = lists.sales->rowId(row);
        if (!isShippingCandidate(*lists.sales, id))
            continue;
        const SalesRecipient sale = SalesRecipient::read(*lists.sales, id);
        if (!sale.orderTimeValid)
            continue;
        for (const Purchase& purchase : purchases)
            if (purchase.hasWaybill && purchase.time > sale.orderTime &&
                recipientMatches(sale, purchase.recipient, purchase.mobile))
                attempts.emplace_back(id, purchase.id);
    }
    return attempts;
}

void BM_MatchingAgainstPlainScan(benchmark::State& state) {
    const auto spread = static_cast<Spread>(state.range(0));
    const Lists& lists = listsOf(10'000, spread);
    double indexedTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        Attempts indexed;
        Attempts plain;
        indexedTotal += threadSecondsOf([&] { indexed = indexedScan(lists); });
        plainTotal += threadSecondsOf([&] { plain = plainScan(lists); });
        if (indexed != plain || indexed.empty())
            state.SkipWithError("the indexed scan made other attempts than the plain scan");
        state.counters["pairs"] = static_cast<double>(indexed.size());
    }
    state.SetLabel(std::string(bench::spreadName(spread)) + ", baseline: plain scan of all pairs");
    bench::reportRatio(state, indexedTotal, plainTotal);
    state.counters["indexed_ms"] = indexedTotal * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchingAgainstPlainScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MatchingGrowth(benchmark::State& state) {
    const auto spread = static_cast<Spread>(state.range(0));
    const int sizes[] = {10'000, 100'000, 1'000'000};
    for (const int rows : sizes)
        listsOf(rows, spread); // built before the timing
    for (auto _ : state) {
        double seconds[3] = {};
        std::size_t pairs = 0;
        for (std::size_t at = 0; at < 3; ++at) {
            // The small runs are quick: the best of a few, so that one interruption does not decide.
            const int runs = at == 0 ? 9 : at == 1 ? 3 : 1;
            seconds[at] = 1e9;
            for (int run = 0; run < runs; ++run) {
                Attempts attempts;
                seconds[at] =
                    std::min(seconds[at],
                             threadSecondsOf([&] { attempts = indexedScan(listsOf(sizes[at], spread)); }));
                pairs = attempts.size();
            }
        }
        state.counters["ms_10k"] = seconds[0] * 1000;
        state.counters["ms_100k"] = seconds[1] * 1000;
        state.counters["ms_1M"] = seconds[2] * 1000;
        state.counters["pairs_1M"] = static_cast<double>(pairs);
        state.counters["exponent"] = std::log(seconds[2] / seconds[0]) / std::log(100.0);
    }
    state.SetLabel(bench::spreadName(spread));
}
BENCHMARK(BM_MatchingGrowth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Preview100k(benchmark::State& state) {
    const Lists& lists = listsOf(100'000, Spread::Even);
    double scanTotal = 0;
    double previewTotal = 0;
    for (auto _ : state) {
        Attempts attempts;
        scanTotal += threadSecondsOf([&] { attempts = indexedScan(lists); });
        std::vector<PreviewRow> preview;
        previewTotal +=
            threadSecondsOf([&] { preview = previewMatches(*lists.sales, *lists.purchases, nullptr); });
        std::size_t pairs = 0;
        for (const PreviewRow& row : preview)
            pairs += row.pairs.size();
        if (pairs != attempts.size())
            state.SkipWithError("the preview found other pairs than the batch scan");
        state.counters["pairs"] = static_cast<double>(pairs);
    }
    state.SetLabel("baseline: the batch scan");
    bench::reportRatio(state, previewTotal, scanTotal);
    state.counters["preview_ms"] = previewTotal * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Preview100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
