#pragma once
// The pacing of the jobs: waits scaled by a factor (1.0 in the application, a small factor in
// tests) on a clock (the machine's in the application, a manual one in tests), woken at once by a
// stop.

#include "clock/clock.h"
#include "jobs/job_services.h"

namespace dropship {

class ScaledPacer : public Pacer {
  public:
    explicit ScaledPacer(double scale = 1.0, Clock& clock = systemClock())
        : m_scale(scale < 0 ? 0 : scale), m_clock(clock) {}
    bool wait(std::chrono::milliseconds duration, std::stop_token stop) override;
    double scale() const { return m_scale; }

  private:
    double m_scale;
    Clock& m_clock;
};

} // namespace dropship
