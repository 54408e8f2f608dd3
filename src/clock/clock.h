#pragma once
// The one source of time for waits, time-outs and expiries. The program runs on systemClock();
// tests hand a ManualClock to whatever waits, so they move time themselves instead of sleeping.

#include <chrono>
#include <cstdint>
#include <stop_token>

namespace dropship {

class Clock {
  public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    // Monotonic time, for waits and time-outs.
    virtual TimePoint now() const = 0;
    // Calendar time, for expiry dates.
    virtual WallTime wallNow() const = 0;
    // Blocks until now() reaches until; false at once when stop is requested (also during the wait).
    virtual bool sleepUntil(TimePoint until, std::stop_token stop) = 0;

    bool sleepFor(Duration duration, std::stop_token stop) { return sleepUntil(now() + duration, stop); }
    // Whole seconds since 1970, the unit cookie expiries are kept in.
    std::int64_t unixSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(wallNow().time_since_epoch()).count();
    }
};

// The real clocks of the machine (steady and system).
Clock& systemClock();

} // namespace dropship
