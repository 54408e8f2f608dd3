/*
 * Scales a wait by the pacer's factor and sleeps on its clock; a wait that scales to zero returns
 * at once, and returns false only when a stop was requested.
 */
#include "jobs/scaled_pacer.h"

namespace dropship {

bool ScaledPacer::wait(std::chrono::milliseconds duration, std::stop_token stop) {
    if (stop.stop_requested())
        return false;
    const auto scaled = std::chrono::duration_cast<Clock::Duration>(duration * m_scale);
    if (scaled > Clock::Duration::zero())
        return m_clock.sleepFor(scaled, stop);
    return !stop.stop_requested();
}

} // namespace dropship
