#pragma once
// Everything a background job is handed when its start button starts it. The routines of the
// jobs take a JobContext&; every effect they make goes through the job's gate (the lists' write
// handles and the helpers here do that), so that a stop leaves nothing changed after it.

#include "jobs/job_activity.h"
#include "jobs/job_gate.h"
#include "jobs/job_kind.h"
#include "jobs/job_list.h"
#include "jobs/job_outcome.h"
#include "jobs/job_services.h"
#include "jobs/owner_desk.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace dropship {

class OrderList;

// The window's inputs a job reads, taken on the window's thread when the job starts.
struct JobInputs {
    std::string startTime;         // GBK text of the job's start date box (fetch jobs)
    std::string endTime;           // GBK text of its end date box
    bool includeWholesale = false; // the purchase tab's check box for 1688 orders
    // Unattended runs: the closing notices are not shown and waited for, only logged like every
    // notice.
    bool noticesToActivity = false;
    // The start and end date boxes as they stand at the moment of the call (GBK), for a job that
    // reads them again for every request; unset, startTime and endTime stand for them.
    std::function<std::pair<std::string, std::string>()> currentDateTexts{};
    // Whom a page that wants a person (a verification code, a log-in) is handed to, and for how
    // long the job waits; null: nobody, and the job ends there as it always did.
    std::shared_ptr<OwnerDesk> ownerDesk{};
    HandoffLimits handoff{};
};

class JobContext {
  public:
    // activity may be null: then progress and activity lines go nowhere.
    JobContext(JobGate& gate, Notices& notices, Pacer& pacer, OrderList& purchases, OrderList& sales,
               JobInputs inputs, std::function<void()> enableStartButton, JobActivity* activity = nullptr,
               JobKind kind = JobKind::SalesFetch)
        : m_gate(gate), m_notices(notices), m_pacer(pacer), m_purchases(purchases, gate),
          m_sales(sales, gate), m_inputs(std::move(inputs)),
          m_enableStartButton(std::move(enableStartButton)), m_activity(activity), m_kind(kind) {}

    JobGate& gate() { return m_gate; }
    Pacer& pacer() { return m_pacer; }
    JobList& purchases() { return m_purchases; }
    JobList& sales() { return m_sales; }
    const JobInputs& inputs() const { return m_inputs; }
    JobKind kind() const { return m_kind; }
    std::stop_token stopToken() const { return m_gate.token(); }
    bool stopRequested() const { return m_gate.stopRequested(); }

    // The job's pause between requests; false when the job was stopped (also during the wait). A
    // pause of a second or more is shown after the progress text, with its length.
    bool wait(std::chrono::milliseconds duration);
    // The closing notices: shown only while the job has not been stopped; they return when the
    // user closes the box or when a stop comes (which closes it).
    void information(const std::string& gbkText);
    void reminder(const std::string& gbkText);
    // Clipboard := text, unless the job was stopped.
    void setClipboardText(const std::string& gbkText);
    // Enables the job's start button, unless the job was stopped.
    void enableStartButton();
    // Ends the job the way its stop button does, from inside it (the captcha case of shipping).
    // Must not be called from inside gate().run().
    void stopSelf() { m_gate.requestStop(); }

    // What the job is doing now, and one line of what it did (UTF-8). Dropped after a stop.
    void progress(std::string utf8Text);
    // The same, with how far a job that walks a list has got (done of total), for the window to
    // show the count and the time left.
    void progress(std::string utf8Text, int done, int total);
    void activity(std::string utf8Line);
    // An activity line that is also counted as a failure in the run's summary.
    void failure(std::string utf8Line);
    int failures() const { return m_failures; }
    // What a batch shipping run came to; told also after a stop, like the run's summary line.
    void shippingTally(const ShippingTally& tally) {
        if (m_activity)
            m_activity->shippingTally(tally);
    }
    // The line of the first failure of the run (UTF-8), empty when there was none.
    const std::string& firstFailure() const { return m_firstFailure; }
    // The run's summary line: how it ended and what it did to both lists.
    std::string summary(JobOutcome outcome) const;

    // How the run ended, when not simply at its end: a log-in page, a captcha, a failure of the
    // whole run. Call before stopSelf() where both apply. A run that was stopped from outside ends
    // as Stopped; one that counted failures and set nothing else ends as DoneWithFailures.
    void setOutcome(JobOutcome outcome) { m_outcome = outcome; }
    JobOutcome outcome() const;

  private:
    JobGate& m_gate;
    Notices& m_notices;
    Pacer& m_pacer;
    JobList m_purchases;
    JobList m_sales;
    JobInputs m_inputs;
    std::function<void()> m_enableStartButton;
    JobActivity* m_activity;
    JobKind m_kind;
    JobOutcome m_outcome = JobOutcome::Done; // the job's own thread only
    std::string m_lastProgress;              // the job's own thread only
    int m_failures = 0;                      // the job's own thread only
    std::string m_firstFailure;              // the job's own thread only
};

using JobRoutine = std::function<void(JobContext&)>;

} // namespace dropship
