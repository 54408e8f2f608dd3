#include "clock/clock.h"

#include <condition_variable>
#include <mutex>

namespace dropship {
namespace {

class SystemClock : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    bool sleepUntil(TimePoint until, std::stop_token stop) override {
        if (stop.stop_requested())
            return false;
        // Nothing notifies this variable: the wait ends by time or by the stop callback that the
        // stop-token overload registers.
        std::mutex mutex;
        std::condition_variable_any sleeper;
        std::unique_lock lock(mutex);
        sleeper.wait_until(lock, stop, until, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace dropship
