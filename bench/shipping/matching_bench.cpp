// The matching scan of a whole batch run, shipping replaced by a recorder, on large lists.
// BM_MatchingRun10k: the indexed scan against a plain scan of all sale x purchase pairs on the same
//   10,000 x 10,000 lists in the same run: every candidate sale read once, then the pairing rule
//   tried on every purchase row with the list held, no index. Counter ratio_vs_plain_pair_scan;
//   both must make exactly the same attempts.
// BM_MatchingRun100k: the indexed scan on 100,000 x 100,000 against its own 10,000 x 10,000 time:
//   growth_100k_over_10k (10 would be linear growth), not a comparison with a baseline.

#include "model/order_columns.h"
#include "model/order_list.h"
#include "shipping/match_preview.h"
#include "shipping/matching_scan.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "text/gbk.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
#include <memory>
#include <random>

namespace dropship {
namespace {

struct Lists {
    std::unique_ptr<OrderList> sales = std::make_unique<OrderList>(SalesColumn::Count);
    std::unique_ptr<OrderList> purchases = std::make_unique<OrderList>(PurchaseColumn::Count);
};

std::string digits(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.push_back(static_cast<char>('0' + random() % 10));
    return text;
}

// Every sale has a purchase to the same recipient (the mobile masked as suppliers show it) about
// half the time, placed later; the other purchases go to other recipients.
const Lists& listsOf(int rows) {
    static std::map<int, Lists> built;
    Lists& lists = built[rows];
    if (lists.sales->rowCount() > 0)
        return lists;
    std::mt19937 random(static_cast<unsigned>(rows));
    const std::vector<std::string> surnames = [] {
        std::vector<std::string> gbk;
        for (const char* name : {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "欧阳", "司马"})
            gbk.push_back(utf8ToGbk(name));
        return gbk;
    }();
    const std::string given = utf8ToGbk("小明");
    const std::string carrier = utf8ToGbk("圆通速递");
    std::vector<std::vector<std::string>> sales;
    std::vector<std::vector<std::string>> purchases;
    for (int i = 0; i < rows; ++i) {
        const std::string surname = surnames[random() % surnames.size()];
        const std::string mobile = "1" + digits(random, 10);
        std::vector<std::string> sale(SalesColumn::Count);
        sale[SalesColumn::OrderTime] = "2024-05-01 10:00:00";
        sale[SalesColumn::OrderNumber] = std::to_string(3000000000000000LL + i);
        sale[SalesColumn::Recipient] = surname + given;
        sale[SalesColumn::Mobile] = mobile;
        sales.push_back(std::move(sale));
        std::vector<std::string> purchase(PurchaseColumn::Count);
        const bool pairs = random() % 2 == 0;
        purchase[PurchaseColumn::OrderTime] = "2024-05-02 10:00:00";
        purchase[PurchaseColumn::Recipient] =
            pairs ? surname + given : surnames[random() % surnames.size()] + given;
        purchase[PurchaseColumn::Mobile] =
            pairs ? mobile.substr(0, 3) + "****" + mobile.substr(7) : "1" + digits(random, 10);
        purchase[PurchaseColumn::WaybillNumber] = "YT" + digits(random, 12);
        purchase[PurchaseColumn::Carrier] = carrier;
        purchases.push_back(std::move(purchase));
    }
    std::shuffle(purchases.begin(), purchases.end(), random);
    lists.sales->appendRows(std::move(sales));
    lists.purchases->appendRows(std::move(purchases));
    return lists;
}

using Attempts = std::vector<std::pair<RowId, RowId>>;

// One batch run's matching: every candidate sales row scanned, every pair recorded.
Attempts runScan(const Lists& lists, bool indexed) {
    Attempts attempts;
    const PairShipper record = [&attempts](const ShippingPair& pair) {
        attempts.emplace_back(pair.sales, pair.purchase);
        return ShipResult::Failed;
    };
    std::unique_ptr<PurchaseIndex> index;
    if (indexed)
        index = std::make_unique<PurchaseIndex>(*lists.purchases);
    for (int row = 0; row < lists.sales->rowCount(); ++row) {
        const RowId id = lists.sales->rowId(row);
        if (!isShippingCandidate(*lists.sales, id))
            continue;
        if (indexed)
            shipMatchingPurchases(*lists.sales, *lists.purchases, id, *index, record);
        else
            shipMatchingPurchasesLinear(*lists.sales, *lists.purchases, id, record);
    }
    return attempts;
}

// The plain alternative to any index: every pair of a candidate sale and a purchase tried, the
// purchases' four cells looked up once beforehand so that each pair costs only the rule itself.
Attempts plainPairScan(const Lists& lists) {
    struct Purchase {
        RowId id;
        std::string_view recipient, mobile, waybill, orderTime;
    };
    std::vector<Purchase> purchases;
    purchases.reserve(static_cast<std::size_t>(lists.purchases->rowCount()));
    int position = 0;
    lists.purchases->forEachRow([&](const PackedRow& row) { // the lists stay as they are meanwhile
        purchases.push_back({0, row.cell(PurchaseColumn::Recipient), row.cell(PurchaseColumn::Mobile),
                             row.cell(PurchaseColumn::WaybillNumber), row.cell(PurchaseColumn::OrderTime)});
    });
    for (Purchase& purchase : purchases)
        purchase.id = lists.purchases->rowId(position++);
    Attempts attempts;
    for (int row = 0; row < lists.sales->rowCount(); ++row) {
        const RowId id = lists.sales->rowId(row);
        if (!isShippingCandidate(*lists.sales, id))
            continue;
        const SalesRecipient recipient = SalesRecipient::read(*lists.sales, id);
        for (const Purchase& purchase : purchases)
            if (isShippablePair(recipient, purchase.recipient, purchase.mobile, purchase.waybill,
                                purchase.orderTime))
                attempts.emplace_back(id, purchase.id);
    }
    return attempts;
}

// CPU time of this thread: the machine runs other work beside the benchmark.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double timed(const Lists& lists, bool indexed, Attempts& attempts) {
    const double start = threadSeconds();
    attempts = runScan(lists, indexed);
    return threadSeconds() - start;
}

void BM_MatchingRun10k(benchmark::State& state) {
    const Lists& lists = listsOf(10'000);
    double indexedTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        Attempts indexed;
        Attempts plain;
        indexedTotal += timed(lists, true, indexed);
        const double start = threadSeconds();
        plain = plainPairScan(lists);
        plainTotal += threadSeconds() - start;
        std::sort(indexed.begin(), indexed.end());
        std::sort(plain.begin(), plain.end());
        if (indexed != plain || indexed.empty())
            state.SkipWithError("the indexed scan made other attempts than the plain scan of all pairs");
        state.counters["pairs"] = static_cast<double>(indexed.size());
    }
    state.counters["ratio_vs_plain_pair_scan"] = indexedTotal / plainTotal;
    state.counters["indexed_ms"] = indexedTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["plain_pair_scan_ms"] = plainTotal * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchingRun10k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MatchingRun100k(benchmark::State& state) {
    const Lists& small = listsOf(10'000);
    const Lists& large = listsOf(100'000);
    double smallTotal = 0;
    double largeTotal = 0;
    for (auto _ : state) {
        Attempts attempts;
        smallTotal += timed(small, true, attempts);
        largeTotal += timed(large, true, attempts);
        state.counters["pairs"] = static_cast<double>(attempts.size());
    }
    state.counters["growth_100k_over_10k"] = largeTotal / smallTotal;
    state.counters["indexed_10k_ms"] = smallTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["indexed_100k_ms"] = largeTotal * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchingRun100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// BM_Preview100k: the match preview (the same scan, every row's reasons and risks besides) on the
// 100,000 x 100,000 lists against the batch scan's own time on them (preview_over_batch_scan: our
// two scans side by side, not a baseline; goal at most 3).
void BM_Preview100k(benchmark::State& state) {
    const Lists& lists = listsOf(100'000);
    double scanTotal = 0;
    double previewTotal = 0;
    for (auto _ : state) {
        Attempts attempts;
        scanTotal += timed(lists, true, attempts);
        const double start = threadSeconds();
        const std::vector<PreviewRow> preview = previewMatches(*lists.sales, *lists.purchases, nullptr);
        previewTotal += threadSeconds() - start;
        std::size_t pairs = 0;
        for (const PreviewRow& row : preview)
            pairs += row.pairs.size();
        if (pairs != attempts.size())
            state.SkipWithError("the preview found other pairs than the batch scan");
        state.counters["pairs"] = static_cast<double>(pairs);
    }
    state.counters["preview_over_batch_scan"] = previewTotal / scanTotal;
    state.counters["scan_ms"] = scanTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["preview_ms"] = previewTotal * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Preview100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
