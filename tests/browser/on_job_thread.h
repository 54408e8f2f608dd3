#pragma once
// Runs a job's calls from a test: on a thread of their own, while this (the GUI) thread keeps its
// event loop going for them.

#include <QTest>
#include <atomic>
#include <optional>
#include <thread>

namespace dropship::test {

// work's result once it has returned; work must return a value.
template <class Work> auto onJobThread(Work work) {
    using Result = decltype(work());
    std::optional<Result> result;
    std::atomic<bool> done{false};
    std::jthread job([&] {
        result.emplace(work());
        done = true;
    });
    // No time limit here: every call that needs this thread gives up by its own time-out.
    while (!done.load())
        QTest::qWait(2);
    job.join();
    return std::move(*result);
}

} // namespace dropship::test
