#pragma once
// Timing shared by the benchmarks that report a ratio to a baseline measured in the same run.

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <time.h>

namespace dropship::bench {

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time the calling thread spends on work, user and system (page faults included):
// for comparing two runs of the same thread's work on a machine that others load, whose waits for
// a core would otherwise weigh on whichever run they fell on.
inline double threadSecondsOf(const std::function<void()>& work) {
    const auto now = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    };
    const double start = now();
    work();
    return now() - start;
}

// The processor time one call of work takes on this thread, from as many calls as fill minSeconds:
// for a baseline measured beside a benchmark's own loop.
inline double threadSecondsPerCall(const std::function<void()>& work, double minSeconds = 0.3) {
    long calls = 0;
    double elapsed = 0;
    while (elapsed < minSeconds) {
        elapsed += threadSecondsOf(work);
        ++calls;
    }
    return elapsed / static_cast<double>(calls);
}

// The counters every ratio benchmark reports: the measured time as a multiple of the baseline's,
// and the baseline's time per iteration.
inline void reportRatio(benchmark::State& state, double measured, double baseline) {
    state.counters["ratio"] = measured / baseline;
    state.counters["baseline_ms"] = baseline * 1000.0 / static_cast<double>(state.iterations());
}

} // namespace dropship::bench
