#include "guicall/gui_call.h"

#include <chrono>

namespace dropship::guicall_detail {

bool CallState::wanted() const {
    std::lock_guard lock(m_mutex);
    return !m_finished && !m_givenUp;
}

void CallState::drop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
    }
    m_wake.request_stop();
}

bool CallState::await(std::stop_token stop, Clock::Duration timeout, Clock& clock) {
    const std::stop_token wake = m_wake.get_token();
    std::stop_callback onStop(stop, [this] { m_wake.request_stop(); });
    if (timeout == kNoTimeout) {
        // A deadline at the end of time overflows the wait's conversions; sleep in long steps.
        while (!wake.stop_requested())
            clock.sleepFor(std::chrono::hours(1), wake);
    } else {
        clock.sleepUntil(clock.now() + timeout, wake);
    }
    return giveUp();
}

bool CallState::giveUp() {
    std::lock_guard lock(m_mutex);
    m_givenUp = true;
    return m_answered;
}

} // namespace dropship::guicall_detail
