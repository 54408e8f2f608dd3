#include "clock/manual_clock.h"
#include "jobs/scaled_pacer.h"

#include <gtest/gtest.h>
#include <thread>

namespace dropship {
namespace {

using namespace std::chrono_literals;

TEST(ScaledPacer, WaitsTheScaledTime) {
    ManualClock clock(ManualClock::Sleeps::Advance);
    ScaledPacer pacer(0.01, clock);
    EXPECT_TRUE(pacer.wait(3000ms, {}));
    EXPECT_EQ(clock.elapsed(), 30ms);
    ScaledPacer unscaled(1.0, clock);
    EXPECT_TRUE(unscaled.wait(2500ms, {}));
    EXPECT_EQ(clock.elapsed(), 2530ms);
}

TEST(ScaledPacer, ZeroScaleDoesNotWait) {
    ManualClock clock(ManualClock::Sleeps::Block); // a wait would block this test for good
    ScaledPacer pacer(0.0, clock);
    EXPECT_TRUE(pacer.wait(10s, {}));
    EXPECT_EQ(clock.elapsed(), 0ms);
}

TEST(ScaledPacer, StopBeforeTheWaitReturnsAtOnce) {
    ManualClock clock(ManualClock::Sleeps::Advance);
    ScaledPacer pacer(1.0, clock);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(pacer.wait(10s, stop.get_token()));
    EXPECT_EQ(clock.elapsed(), 0ms);
}

// The clock never moves: only the stop can end the wait.
TEST(ScaledPacer, StopDuringTheWaitWakesIt) {
    ManualClock clock(ManualClock::Sleeps::Block);
    ScaledPacer pacer(1.0, clock);
    std::stop_source stop;
    std::jthread stopper([&] {
        while (clock.sleepers() == 0)
            std::this_thread::yield();
        stop.request_stop();
    });
    EXPECT_FALSE(pacer.wait(60s, stop.get_token()));
    EXPECT_EQ(clock.elapsed(), 0ms);
}

// A wait on the blocking clock ends when the clock reaches its time, not before.
TEST(ScaledPacer, WaitEndsWhenTheClockGetsThere) {
    ManualClock clock(ManualClock::Sleeps::Block);
    ScaledPacer pacer(0.5, clock);
    std::atomic<bool> woke = false;
    std::jthread waiter([&] { woke = pacer.wait(4s, {}); });
    while (clock.sleepers() == 0)
        std::this_thread::yield();
    clock.advance(1999ms);
    EXPECT_EQ(clock.sleepers(), 1);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    waiter.join();
    EXPECT_TRUE(woke);
}

} // namespace
} // namespace dropship
