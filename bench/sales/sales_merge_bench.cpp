// Merging a fetch's 1,000 records into the sales list by order number, as every fetch does: half of
// them orders the list knows (one in ten of those with a changed address, looked up among the
// purchases for a pairing), half new ones appended. The merge is the program's: made with the
// lists and kept, its indexes current.
// BM_MergeInto100kAgainst1k: into a 100,000-row list against into a 1,000-row list (each with as
//   many purchases), the two alternated in one run. Goal: ratio at most 2 (the cost grows with the
//   records merged, not with the list).
// BM_MergeAgainstScan100k: the same merge into the 100,000-row list against the plain alternative,
//   a search of the whole list for each record's order number (no merge written). Goal: ratio at
//   most 0.05.

#include "../bench_timing.h"
#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/sales_merge.h"
#include "text/gbk.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>

namespace dropship {
namespace {

constexpr int kRecords = 1'000;

std::string digits(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.push_back(static_cast<char>('0' + random() % 10));
    return text;
}

// A sales row as the report fills it; order numbers are 19 digits, as the marketplace's are.
std::vector<std::string> salesRow(long long number, std::mt19937& random) {
    static const std::string title = utf8ToGbk("夏季新款纯棉短袖T恤 男士圆领宽松 白色 XL");
    static const std::string name = utf8ToGbk("张小明");
    static const std::string address = utf8ToGbk("浙江省 杭州市 西湖区 文三路100号 某某小区3幢2单元");
    static const std::string message = utf8ToGbk("请尽快发货，谢谢");
    std::vector<std::string> row(SalesColumn::Count);
    row[SalesColumn::OrderTime] = "2024-05-01 10:00:00";
    row[SalesColumn::OrderNumber] = std::to_string(3000000000000000000LL + number);
    row[SalesColumn::ItemTitle] = title;
    row[SalesColumn::Recipient] = name;
    row[SalesColumn::Mobile] = "13" + digits(random, 9);
    row[SalesColumn::Address] = address + digits(random, 3);
    row[SalesColumn::Message] = message;
    return row;
}

struct Lists {
    std::unique_ptr<OrderList> sales = std::make_unique<OrderList>(SalesColumn::Count);
    std::unique_ptr<OrderList> purchases = std::make_unique<OrderList>(PurchaseColumn::Count);
    std::unique_ptr<SalesMerge> merge;
    std::vector<std::vector<std::string>> records;      // the fetch's records, NO empty
    std::vector<std::pair<int, std::string>> addresses; // rows whose address a record changes, as they were
    double firstMergeSeconds = 0;                       // the indexes read the lists
};

// One fetch's merge, timed on this thread; then the list is put back as it was (untimed).
double timedMerge(Lists& lists, MergeCounts& counts) {
    const int rowsBefore = lists.sales->rowCount();
    JobGate gate;
    JobList list(*lists.sales, gate);
    counts = {};
    const double seconds = bench::threadSecondsOf([&] {
        std::vector<std::string_view> cells(SalesColumn::Count);
        for (const auto& record : lists.records) {
            cells.assign(record.begin(), record.end());
            lists.merge->merge(list, cells, counts, [](std::string) {});
        }
    });
    while (lists.sales->rowCount() > rowsBefore)
        lists.sales->removeRow(lists.sales->rowCount() - 1);
    for (const auto& [row, address] : lists.addresses)
        lists.sales->setCell(row, SalesColumn::Address, address);
    return seconds;
}

// rows sales rows and as many purchases (to other recipients), the merge made with them, and the
// records of one fetch: every second one an order of the list, one in ten of those with a changed
// address. The first merge, in which the merge's indexes read the lists, is made here.
Lists& listsOf(int rows) {
    static std::map<int, Lists> built;
    Lists& lists = built[rows];
    if (lists.merge)
        return lists;
    std::mt19937 random(static_cast<unsigned>(rows));
    std::vector<std::vector<std::string>> sales;
    std::vector<std::vector<std::string>> purchases;
    for (int i = 0; i < rows; ++i) {
        sales.push_back(salesRow(i, random));
        sales.back()[SalesColumn::No] = std::to_string(i + 1);
        std::vector<std::string> purchase(PurchaseColumn::Count);
        purchase[PurchaseColumn::OrderTime] = "2024-05-02 10:00:00";
        purchase[PurchaseColumn::Source] = utf8ToGbk("淘宝");
        purchase[PurchaseColumn::OrderNumber] = std::to_string(2000000000000000000LL + i);
        purchase[PurchaseColumn::Recipient] = utf8ToGbk("李*");
        purchase[PurchaseColumn::Mobile] = "139****" + digits(random, 4);
        purchases.push_back(std::move(purchase));
    }
    lists.sales->appendRows(sales);
    lists.purchases->appendRows(std::move(purchases));
    lists.merge = std::make_unique<SalesMerge>(*lists.sales, *lists.purchases);
    for (int i = 0; i < kRecords; ++i) {
        if (i % 2 != 0) {
            lists.records.push_back(salesRow(rows + i, random));
            continue;
        }
        const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
        std::vector<std::string> known = sales[static_cast<std::size_t>(row)];
        known[SalesColumn::No].clear();
        if (i % 20 == 0) {
            lists.addresses.emplace_back(row, known[SalesColumn::Address]);
            known[SalesColumn::Address] += utf8ToGbk("（改）");
        }
        lists.records.push_back(std::move(known));
    }
    MergeCounts counts;
    lists.firstMergeSeconds = timedMerge(lists, counts);
    return lists;
}

void BM_MergeInto100kAgainst1k(benchmark::State& state) {
    Lists& small = listsOf(1'000);
    Lists& large = listsOf(100'000);
    double smallTotal = 0;
    double largeTotal = 0;
    MergeCounts counts;
    for (auto _ : state) {
        smallTotal += timedMerge(small, counts);
        largeTotal += timedMerge(large, counts);
        if (counts.appended != kRecords / 2 || counts.merged() != kRecords)
            state.SkipWithError("the merge appended other records than the new ones");
        state.counters["updated"] = counts.updated;
    }
    bench::reportRatio(state, largeTotal, smallTotal);
    state.counters["large_ms"] = largeTotal * 1000.0 / static_cast<double>(state.iterations());
    state.counters["large_first_ms"] = large.firstMergeSeconds * 1000.0;
}
BENCHMARK(BM_MergeInto100kAgainst1k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The plain alternative: each record's order number searched for in the whole list.
double timedScan(const Lists& lists, int& found) {
    return bench::threadSecondsOf([&] {
        found = 0;
        for (const auto& record : lists.records) {
            const std::string& number = record[SalesColumn::OrderNumber];
            found += lists.sales->findRow(0, SalesColumn::OrderNumber, SalesColumn::OrderNumber,
                                          [&number](std::string_view cell) { return cell == number; }) >= 0;
        }
    });
}

void BM_MergeAgainstScan100k(benchmark::State& state) {
    Lists& large = listsOf(100'000);
    double mergeTotal = 0;
    double scanTotal = 0;
    MergeCounts counts;
    for (auto _ : state) {
        int found = 0;
        scanTotal += timedScan(large, found);
        mergeTotal += timedMerge(large, counts);
        if (found != kRecords / 2 || counts.appended != kRecords / 2)
            state.SkipWithError("the merge and the scan found other known orders");
    }
    bench::reportRatio(state, mergeTotal, scanTotal);
    state.counters["merge_ms"] = mergeTotal * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MergeAgainstScan100k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace dropship
