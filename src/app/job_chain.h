#pragma once
// Runs jobs one after another, in the order a shop owner works: fetch sales orders, query their
// recipients, fetch purchases, query their details, ship. Each step is the job its button starts,
// with its pacing and stop, started unattended: its closing notice goes to the activity log
// instead of waiting for the user. The lists are saved after each step; a save that fails ends the
// chain as failed (the next steps' rows could not be kept either). A step that ended with some
// failures lets the chain go on, which then ends as done with failures; a step that ends other
// than at its end (stop, log-in page, captcha, error) ends the chain with that outcome.

#include "app/job_controller.h"
#include "jobs/job_outcome.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dropship {

// The chain's steps in their order, and their names on the command line.
inline constexpr JobKind kChainOrder[] = {JobKind::SalesFetch, JobKind::AddressQuery, JobKind::PurchaseFetch,
                                          JobKind::PurchaseDetails, JobKind::BatchShipping};
const char* chainStepName(JobKind kind);
// "sales-fetch,batch-ship" -> the steps in chain order (duplicates dropped); nothing when a name
// is unknown or the text is empty.
std::optional<std::vector<JobKind>> parseChainSteps(const std::string& text);
// The step as the user knows it ("提取卖家订单").
QString chainStepCaption(JobKind kind);
// What the user is told when a chain ends: done, or why it ended and at which step.
QString chainOutcomeText(JobOutcome outcome, JobKind step);

class JobChain : public QObject {
    Q_OBJECT
  public:
    // saveLists runs after each step and says whether both lists were saved.
    JobChain(JobController& jobs, std::function<bool()> saveLists, QObject* parent = nullptr);

    // False, and nothing started, while a chain or any job is running, or for no steps.
    bool start(std::vector<JobKind> steps);
    bool isRunning() const { return m_current.has_value(); }
    // Stops the running step; the chain then ends as stopped.
    void stop();

  signals:
    void stepStarted(dropship::JobKind kind);
    // The chain's outcome and the step it ended at (the last one when all ran).
    void finished(dropship::JobOutcome outcome, dropship::JobKind lastStep);

  private:
    void onJobEnded(JobKind kind, JobOutcome outcome);
    void startNext();
    void finish(JobOutcome outcome, JobKind step);

    JobController& m_jobs;
    std::function<bool()> m_saveLists;
    std::vector<JobKind> m_steps;
    std::size_t m_next = 0;
    std::optional<JobKind> m_current;
    std::optional<JobKind> m_stepWithFailures; // the first step of this chain that ended with failures
};

} // namespace dropship
