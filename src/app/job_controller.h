#pragma once
// Starts and stops the five background jobs of the window and keeps their threads. Lives on the
// window's thread; the jobs reach the window only through the notices and the poster.
//
// A start while an older thread of the same job still winds down (a stopped job that has not
// noticed yet, or a shipping run showing its last notice) starts a new thread beside it; the old
// one is kept until it ends and is joined then, never waited for.

#include "guicall/gui_poster.h"
#include "jobs/job_context.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <memory>
#include <vector>

namespace dropship {

class OrderList;

class JobController : public QObject {
    Q_OBJECT
  public:
    JobController(std::shared_ptr<GuiPoster> poster, std::shared_ptr<Notices> notices,
                  std::shared_ptr<Pacer> pacer, std::shared_ptr<OrderList> purchases,
                  std::shared_ptr<OrderList> sales, std::shared_ptr<JobActivity> activity = {},
                  QObject* parent = nullptr);
    ~JobController() override; // stops every job; waits a moment for them, never longer

    void setButtons(JobKind kind, QPushButton* start, QPushButton* stop);
    void setRoutine(JobKind kind, JobRoutine routine);
    void setInputs(JobKind kind, std::function<JobInputs()> readInputs);
    // Whom a job hands a page that wants a person (a verification code, a log-in), and how long it
    // waits: an attended run (a button) waits for a verification code until the owner answers and
    // ends at the log-in page as it always did; an unattended one (a chain) waits for either within
    // its limits, then ends.
    void setOwnerDesk(std::shared_ptr<OwnerDesk> desk) { m_ownerDesk = std::move(desk); }
    void setUnattendedLimits(HandoffLimits limits) { m_unattendedLimits = limits; }
    void setAttendedLimits(HandoffLimits limits) { m_attendedLimits = limits; }
    const HandoffLimits& unattendedLimits() const { return m_unattendedLimits; }

    // The click handlers of the start and stop buttons. An unattended start (a chain of jobs)
    // sends the job's closing notices to the activity log instead of showing them. False when
    // nothing was started (no routine, or no thread could be made).
    bool start(JobKind kind, bool unattended = false);
    void stop(JobKind kind);

    bool isRunning(JobKind kind) const; // the job's latest thread has not ended
    bool anyRunning() const;
    int liveThreads() const; // threads of all jobs that have not been joined yet

  signals:
    // On the window's thread: a run has been started, or its stop has been asked for.
    void jobStarted(dropship::JobKind kind);
    void stopRequested(dropship::JobKind kind);
    // On the window's thread, once a run's thread has ended (its routine returned).
    void jobEnded(dropship::JobKind kind, dropship::JobOutcome outcome);

  private:
    struct Run;
    struct Slot {
        QPointer<QPushButton> start;
        QPointer<QPushButton> stop;
        JobRoutine routine;
        std::function<JobInputs()> readInputs;
        std::shared_ptr<Run> current;           // the handle a stop acts on
        std::vector<std::shared_ptr<Run>> runs; // every thread not yet joined, current included
    };

    Slot& slot(JobKind kind);
    const Slot& slot(JobKind kind) const;
    bool launch(JobKind kind, bool unattended);
    void stopCurrent(JobKind kind);
    void setStartEnabled(JobKind kind, bool enabled);
    void setStopEnabled(JobKind kind, bool enabled); // enabled while the job runs
    void joinEnded();

    std::shared_ptr<GuiPoster> m_poster;
    std::shared_ptr<Notices> m_notices;
    std::shared_ptr<Pacer> m_pacer;
    std::shared_ptr<OrderList> m_purchases;
    std::shared_ptr<OrderList> m_sales;
    std::shared_ptr<JobActivity> m_activity; // may be null
    std::shared_ptr<bool> m_alive;           // gone once the controller is being destroyed
    std::shared_ptr<OwnerDesk> m_ownerDesk;  // may be null
    HandoffLimits m_attendedLimits{HandoffLimits::kUntilAnswered, std::nullopt};
    HandoffLimits m_unattendedLimits{std::chrono::seconds(900), std::chrono::seconds(300)};
    std::array<Slot, kJobKindCount> m_slots;
};

} // namespace dropship
