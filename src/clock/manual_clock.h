#pragma once
// A clock that moves only when told, for tests. Its calendar time starts at the machine's and moves
// with it.
//
// Sleeps::Block: a sleeper waits until advance() has moved the clock to its wake-up time (or its
// stop). Sleeps::Advance: a sleep moves the clock to its wake-up time and returns at once, so code
// that paces itself runs at full speed while the clock shows how long it waited.

#include "clock/clock.h"

#include <condition_variable>
#include <mutex>

namespace dropship {

class ManualClock : public Clock {
  public:
    enum class Sleeps { Block, Advance };

    explicit ManualClock(Sleeps sleeps = Sleeps::Block);

    TimePoint now() const override;
    WallTime wallNow() const override;
    bool sleepUntil(TimePoint until, std::stop_token stop) override;

    // Moves the clock forward and wakes the sleepers whose time has come.
    void advance(Duration duration);
    // While held, sleepers stay asleep whatever the time (a stop still wakes them): lets a test have
    // another thread see the new time first, as a busy machine may.
    void holdSleepers(bool held);
    // How long the clock has moved since it was made.
    Duration elapsed() const;
    // Sleepers waiting right now.
    int sleepers() const;

  private:
    const Sleeps m_sleeps;
    const TimePoint m_start;
    const WallTime m_wallStart;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_moved;
    Duration m_elapsed{0}; // guarded by m_mutex
    bool m_held = false;   // guarded by m_mutex
    int m_sleepers = 0;    // guarded by m_mutex
};

} // namespace dropship
