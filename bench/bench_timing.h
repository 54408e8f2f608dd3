#pragma once
// Timing shared by the benchmarks that report a ratio to a baseline measured in the same run.

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace dropship::bench {

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The counters every ratio benchmark reports: the measured time as a multiple of the baseline's,
// and the baseline's time per iteration.
inline void reportRatio(benchmark::State& state, double measured, double baseline) {
    state.counters["ratio"] = measured / baseline;
    state.counters["baseline_ms"] = baseline * 1000.0 / static_cast<double>(state.iterations());
}

} // namespace dropship::bench
