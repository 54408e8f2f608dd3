#include "app/job_controller.h"

#include "jobs/job_rules.h"
#include "text/gbk.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace dropship {

namespace {

// Runs the routine; an exception that escapes it ends the job, is written to stderr and told to
// the user, instead of vanishing with a start button left disabled. False when that happened.
bool runReportingFailure(const JobRoutine& routine, JobContext& job) {
    std::string reason;
    try {
        routine(job);
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "unknown exception";
    }
    std::fprintf(stderr, "dropship-desk: job %d ended by an error: %s\n", static_cast<int>(job.kind()),
                 reason.c_str());
    job.activity("ended by an error: " + reason);
    job.information(utf8ToGbk("任务出错，已中止：") + utf8ToGbk(reason));
    return false;
}

JobInputs startInputs(const auto& slot, bool unattended, std::shared_ptr<OwnerDesk> desk,
                      const HandoffLimits& limits) {
    JobInputs inputs = slot.readInputs ? slot.readInputs() : JobInputs{};
    inputs.noticesToActivity = unattended;
    inputs.ownerDesk = std::move(desk);
    inputs.handoff = limits;
    return inputs;
}

} // namespace

// One thread of one job. The part the thread itself uses is shared with it, so the thread never
// touches the controller and may outlive it.
struct JobController::Run {
    struct Shared {
        JobGate gate;
        std::mutex mutex;
        std::condition_variable endedSignal;
        bool ended = false; // guarded by mutex
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;

    bool hasEnded() const {
        std::lock_guard lock(shared->mutex);
        return shared->ended;
    }
};

JobController::JobController(std::shared_ptr<GuiPoster> poster, std::shared_ptr<Notices> notices,
                             std::shared_ptr<Pacer> pacer, std::shared_ptr<OrderList> purchases,
                             std::shared_ptr<OrderList> sales, std::shared_ptr<JobActivity> activity,
                             QObject* parent)
    : QObject(parent), m_poster(std::move(poster)), m_notices(std::move(notices)), m_pacer(std::move(pacer)),
      m_purchases(std::move(purchases)), m_sales(std::move(sales)), m_activity(std::move(activity)),
      m_alive(std::make_shared<bool>(true)) {}

JobController::~JobController() {
    m_alive.reset();
    for (Slot& slot : m_slots)
        for (auto& run : slot.runs)
            run->shared->gate.requestStop();
    // Stopped jobs end within moments; one that does not (stuck in a call that cannot be
    // interrupted) is let go rather than holding up the close. What it uses is shared with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (Slot& slot : m_slots) {
        for (auto& run : slot.runs) {
            std::unique_lock lock(run->shared->mutex);
            const bool ended =
                run->shared->endedSignal.wait_until(lock, deadline, [&] { return run->shared->ended; });
            lock.unlock();
            if (ended)
                run->thread.join();
            else
                run->thread.detach();
        }
    }
}

JobController::Slot& JobController::slot(JobKind kind) {
    return m_slots[static_cast<std::size_t>(kind)];
}

const JobController::Slot& JobController::slot(JobKind kind) const {
    return m_slots[static_cast<std::size_t>(kind)];
}

void JobController::setButtons(JobKind kind, QPushButton* start, QPushButton* stop) {
    slot(kind).start = start;
    slot(kind).stop = stop;
    setStopEnabled(kind, isRunning(kind));
}

void JobController::setRoutine(JobKind kind, JobRoutine routine) {
    slot(kind).routine = std::move(routine);
}

void JobController::setInputs(JobKind kind, std::function<JobInputs()> readInputs) {
    slot(kind).readInputs = std::move(readInputs);
}

bool JobController::start(JobKind kind, bool unattended) {
    if (!slot(kind).routine)
        return false; // nothing to run: the button stays as it is
    if (jobRules(kind).disableStartBeforeLaunch)
        setStartEnabled(kind, false);
    const bool launched = launch(kind, unattended);
    // With the stop button disabled while nothing runs, a start button left disabled after a thread
    // that could not be made would stay so for good.
    setStartEnabled(kind, !launched);
    return launched;
}

void JobController::stop(JobKind kind) {
    if (isRunning(kind))
        emit stopRequested(kind);
    if (jobRules(kind).enableStartBeforeStopping) {
        setStartEnabled(kind, true);
        stopCurrent(kind);
    } else {
        stopCurrent(kind);
        setStartEnabled(kind, true);
    }
}

bool JobController::isRunning(JobKind kind) const {
    const auto& current = slot(kind).current;
    return current && !current->hasEnded();
}

bool JobController::anyRunning() const {
    for (int kind = 0; kind < kJobKindCount; ++kind)
        if (isRunning(static_cast<JobKind>(kind)))
            return true;
    return false;
}

int JobController::liveThreads() const {
    int count = 0;
    for (const Slot& slot : m_slots)
        count += static_cast<int>(slot.runs.size());
    return count;
}

void JobController::stopCurrent(JobKind kind) {
    if (auto& current = slot(kind).current)
        current->shared->gate.requestStop();
}

void JobController::setStartEnabled(JobKind kind, bool enabled) {
    if (QPushButton* button = slot(kind).start)
        button->setEnabled(enabled);
}

void JobController::setStopEnabled(JobKind kind, bool enabled) {
    if (QPushButton* button = slot(kind).stop)
        button->setEnabled(enabled);
}

bool JobController::launch(JobKind kind, bool unattended) {
    Slot& jobSlot = slot(kind);
    auto run = std::make_shared<Run>();
    std::weak_ptr<bool> alive = m_alive;
    const std::stop_token token = run->shared->gate.token();

    // Enabling the start button from the job: queued to the window's thread, and dropped there if
    // a stop came in between, so that a stopped job never enables a button.
    auto enableStart = [poster = m_poster, alive, this, kind, token] {
        poster->post([alive, this, kind, token] {
            if (!token.stop_requested() && alive.lock())
                setStartEnabled(kind, true);
        });
    };
    auto body = [shared = run->shared, notices = m_notices, pacer = m_pacer, activity = m_activity,
                 purchases = m_purchases, sales = m_sales, routine = jobSlot.routine,
                 inputs = startInputs(jobSlot, unattended, m_ownerDesk,
                                      unattended ? m_unattendedLimits : m_attendedLimits),
                 enableStart, kind, poster = m_poster, alive, this]() mutable {
        JobContext context(shared->gate, *notices, *pacer, *purchases, *sales, std::move(inputs), enableStart,
                           activity.get(), kind);
        const bool finished = runReportingFailure(routine, context);
        if (!finished || jobRules(kind).enableStartWhenRoutineReturns)
            context.enableStartButton();
        const JobOutcome outcome = finished ? context.outcome() : JobOutcome::Failed;
        if (activity)
            activity->activity(kind, context.summary(outcome)); // after a stop too: it tells the stop
        {
            std::lock_guard lock(shared->mutex);
            shared->ended = true;
        }
        shared->endedSignal.notify_all();
        poster->post([alive, this, kind, outcome] {
            if (!alive.lock())
                return;
            joinEnded();
            if (!isRunning(kind)) {
                // Idle again: the stop button has nothing to stop, and the start button is back
                // whichever way the run ended (its routine enables it after its closing notice).
                setStopEnabled(kind, false);
                setStartEnabled(kind, true);
            }
            emit jobEnded(kind, outcome);
        });
    };
    if (m_activity) {
        // The last run's progress is not this run's; an older run of the job, stopped, tells no more.
        m_activity->progress(kind, {});
        m_activity->activity(kind, "开始");
    }
    try {
        run->thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    jobSlot.current = run;
    jobSlot.runs.push_back(std::move(run));
    setStopEnabled(kind, true);
    emit jobStarted(kind);
    return true;
}

void JobController::joinEnded() {
    for (Slot& jobSlot : m_slots) {
        std::erase_if(jobSlot.runs, [](const std::shared_ptr<Run>& run) {
            if (!run->hasEnded())
                return false;
            run->thread.join(); // its body has returned: this takes no time
            return true;
        });
    }
}

} // namespace dropship
