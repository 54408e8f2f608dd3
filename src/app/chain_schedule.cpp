#include "app/chain_schedule.h"

#include <algorithm>

namespace dropship {

ChainSchedule::ChainSchedule(Clock& clock, std::function<bool()> isBusy, std::function<void()> startRun,
                             QObject* parent)
    : QObject(parent), m_clock(clock), m_isBusy(std::move(isBusy)), m_startRun(std::move(startRun)) {
    m_timer.setInterval(std::chrono::seconds(5));
    connect(&m_timer, &QTimer::timeout, this, &ChainSchedule::check);
}

void ChainSchedule::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        planFromNow();
        m_timer.start();
    } else {
        m_timer.stop();
        m_due.reset();
        emit nextRunChanged();
    }
}

void ChainSchedule::setIntervalMinutes(int minutes) {
    minutes = std::clamp(minutes, kMinimumMinutes, kMaximumMinutes);
    if (minutes == m_minutes)
        return;
    m_minutes = minutes;
    if (m_enabled)
        planFromNow();
}

std::optional<Clock::WallTime> ChainSchedule::nextRun() const {
    if (!m_due)
        return std::nullopt;
    // Calendar time of the due point: the steady clock's distance to it, laid on the calendar now.
    const auto ahead = *m_due - m_clock.now();
    return m_clock.wallNow() + std::chrono::duration_cast<Clock::WallTime::duration>(ahead);
}

void ChainSchedule::check() {
    if (!m_enabled || !m_due || m_clock.now() < *m_due)
        return;
    if (m_isBusy())
        return; // due, but a job is running: the run starts at the first check after it ends
    planFromNow();
    emit runStarted();
    m_startRun();
}

void ChainSchedule::planFromNow() {
    m_due = m_clock.now() + std::chrono::minutes(m_minutes);
    emit nextRunChanged();
}

} // namespace dropship
