// The shipping journal's cost per attempt: the standing asked before it, the record written before
// the press and the outcome after it, each committed and synced, in a journal that already holds
// 10,000 attempts. Reported as a ratio to the 3.5 s an attempt takes at least on the consign page.
// Goal: ratio under 0.01.

#include "shipping/shipping_journal.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dropship {
namespace {

constexpr double kShortestAttemptSeconds = 3.5;

void BM_JournalPerAttempt(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "journal_bench_XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string error;
    std::unique_ptr<ShippingJournal> journal =
        ShippingJournal::open(std::filesystem::path(folder) / "j.db", error);
    if (!journal) {
        state.SkipWithError(error.c_str());
        return;
    }
    AttemptRecord record{"",   "\xd5\xc5\xc8\xfd", "3000000000000001", "YT9876543210", "\xd4\xb2\xcd\xa8",
                         "YTO"};
    long long order = 2000000000000000LL;
    for (int i = 0; i < 10000; ++i) {
        record.orderNumber = std::to_string(order++);
        if (const auto id = journal->begin(record))
            journal->finish(*id, AttemptOutcome::Shipped);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        record.orderNumber = std::to_string(order++);
        bool ok = journal->standing(record.orderNumber) == OrderStanding::Clear;
        const auto id = journal->begin(record);
        ok = ok && id && journal->finish(*id, AttemptOutcome::Shipped);
        if (!ok) {
            state.SkipWithError(journal->lastError().c_str());
            break;
        }
    }
    const double perAttempt =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["ratio"] = perAttempt / kShortestAttemptSeconds;
    state.counters["per_attempt_ms"] = perAttempt * 1000.0;
    journal.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_JournalPerAttempt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
} // namespace dropship
