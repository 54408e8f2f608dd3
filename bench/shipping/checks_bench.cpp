// The checks a batch run makes before each submission (the waybill's hard checks and shapes, one
// waybill for one recipient), for every pair of 100,000 x 100,000 lists, against the matching scan
// that finds those pairs (the scan itself, measured in the same run). Goal: ratio at most 0.25, so
// that the checks add no time one could notice to a run; beside the 3.5 s a submission takes at
// least on the consign page, the checks of a pair are nothing.

#include "../bench_timing.h"
#include "matching_lists.h"
#include "shipping/matching_scan.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "shipping/submission_checks.h"

#include <benchmark/benchmark.h>

namespace dropship {
namespace {

using bench::Lists;
using bench::listsOf;
using bench::Spread;
using bench::threadSecondsOf;

void BM_ChecksAgainstTheScan(benchmark::State& state) {
    const Lists& lists = listsOf(100'000, Spread::Even);
    double scanTotal = 0;
    double checksTotal = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        std::vector<ShippingPair> pairs;
        scanTotal += threadSecondsOf([&] {
            const PairShipper record = [&pairs](const ShippingPair& pair) {
                pairs.push_back(pair);
                return ShipResult::Failed;
            };
            PurchaseIndex index(*lists.purchases);
            for (int row = 0; row < lists.sales->rowCount(); ++row) {
                const RowId id = lists.sales->rowId(row);
                if (isShippingCandidate(*lists.sales, id))
                    shipMatchingPurchases(*lists.sales, *lists.purchases, id, index, record);
            }
        });
        held = 0;
        checksTotal += threadSecondsOf([&] {
            SubmissionChecks checks(CarrierTable::builtIn());
            for (const ShippingPair& pair : pairs) {
                SalesRecipient recipient;
                const PairFacts facts = readPairFacts(*lists.sales, *lists.purchases, pair, recipient);
                const PairVerdict verdict = checks.check(facts, recipient);
                if (verdict.hold == WaybillHold::None)
                    checks.submitting(facts, recipient);
                else
                    ++held;
            }
        });
        state.counters["pairs"] = static_cast<double>(pairs.size());
    }
    state.counters["held"] = static_cast<double>(held);
    state.SetLabel("baseline: the matching scan");
    bench::reportRatio(state, checksTotal, scanTotal);
    state.counters["checks_ms"] = checksTotal * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChecksAgainstTheScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace dropship
