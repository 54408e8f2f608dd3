#include "clock/manual_clock.h"

#include <algorithm>

namespace dropship {

ManualClock::ManualClock(Sleeps sleeps)
    : m_sleeps(sleeps), m_start(std::chrono::steady_clock::now()),
      m_wallStart(std::chrono::system_clock::now()) {}

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_start + m_elapsed;
}

Clock::WallTime ManualClock::wallNow() const {
    std::lock_guard lock(m_mutex);
    return m_wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(m_elapsed);
}

bool ManualClock::sleepUntil(TimePoint until, std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    if (stop.stop_requested())
        return false;
    if (m_sleeps == Sleeps::Advance) {
        m_elapsed = std::max(m_elapsed, until - m_start);
        m_moved.notify_all();
        return true;
    }
    ++m_sleepers;
    m_moved.notify_all();
    m_moved.wait(lock, stop, [&] { return !m_held && m_start + m_elapsed >= until; });
    --m_sleepers;
    return !stop.stop_requested();
}

void ManualClock::advance(Duration duration) {
    std::lock_guard lock(m_mutex);
    if (duration > Duration::zero())
        m_elapsed += duration;
    m_moved.notify_all();
}

void ManualClock::holdSleepers(bool held) {
    std::lock_guard lock(m_mutex);
    m_held = held;
    m_moved.notify_all();
}

Clock::Duration ManualClock::elapsed() const {
    std::lock_guard lock(m_mutex);
    return m_elapsed;
}

int ManualClock::sleepers() const {
    std::lock_guard lock(m_mutex);
    return m_sleepers;
}

} // namespace dropship
