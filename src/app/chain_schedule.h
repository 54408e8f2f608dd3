#pragma once
// Runs the chain of jobs again and again, every so many minutes, while the window is open. A run
// that falls due while any job is running waits until none is, then starts; the next one is due a
// whole interval after that start. The first run comes one interval after the schedule is switched
// on, never at once: switching it on must not surprise the user with a run.

#include "clock/clock.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace dropship {

class ChainSchedule : public QObject {
    Q_OBJECT
  public:
    // isBusy: whether any job (or a chain) is running now. startRun: starts one run of the chain.
    ChainSchedule(Clock& clock, std::function<bool()> isBusy, std::function<void()> startRun,
                  QObject* parent = nullptr);

    // Turning on (or changing the interval while on) sets the next run one interval from now.
    void setEnabled(bool enabled);
    void setIntervalMinutes(int minutes);
    bool isEnabled() const { return m_enabled; }
    int intervalMinutes() const { return m_minutes; }
    // When the next run falls due, in calendar time; none while switched off.
    std::optional<Clock::WallTime> nextRun() const;

    // Looks at the clock: starts a run when one is due and nothing is running. The window calls it
    // from its timer every few seconds; tests call it after moving their clock.
    void check();
    // How often the window's timer calls check() (tests make it short).
    void setCheckInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

    static constexpr int kMinimumMinutes = 1;
    static constexpr int kMaximumMinutes = 24 * 60;

  signals:
    // The next run's time moved (or the schedule was switched off).
    void nextRunChanged();
    void runStarted();

  private:
    void planFromNow();

    Clock& m_clock;
    std::function<bool()> m_isBusy;
    std::function<void()> m_startRun;
    QTimer m_timer;
    bool m_enabled = false;
    int m_minutes = 30;
    std::optional<Clock::TimePoint> m_due;
};

} // namespace dropship
