/*
 * Maps each JobKind to a command-line name and a caption, and parses a comma list of names into
 * steps in chain order. JobChain starts one step at a time through JobController and moves on from
 * its jobEnded signal. startNext records m_current, which is what isRunning reports. onJobEnded
 * saves the lists, notes the first step with failures and either starts the next step or calls
 * finish. finish clears m_current and folds a remembered failure into a Done outcome.
 */
#include "app/job_chain.h"

#include <algorithm>
#include <array>

namespace dropship {

namespace {

// Indexed by the JobKind value, not by kChainOrder, so this order must follow the enum.
constexpr std::array<const char*, kJobKindCount> kStepNames = {"purchase-fetch", "purchase-details",
                                                               "sales-fetch", "address-query", "batch-ship"};

} // namespace

const char* chainStepName(JobKind kind) {
    return kStepNames[static_cast<std::size_t>(kind)];
}

QString chainStepCaption(JobKind kind) {
    switch (kind) {
    case JobKind::SalesFetch:
        return QStringLiteral("提取卖家订单");
    case JobKind::AddressQuery:
        return QStringLiteral("查询收货地址");
    case JobKind::PurchaseFetch:
        return QStringLiteral("提取买家订单");
    case JobKind::PurchaseDetails:
        return QStringLiteral("查询买家订单详情");
    case JobKind::BatchShipping:
        break;
    }
    // BatchShipping falls through to here, as would any value the switch does not name.
    return QStringLiteral("批量发货");
}

QString chainOutcomeText(JobOutcome outcome, JobKind step) {
    const QString where = chainStepCaption(step);
    switch (outcome) {
    case JobOutcome::Done:
        return QStringLiteral("自动运行完成");
    case JobOutcome::DoneWithFailures:
        return QStringLiteral("自动运行完成，但有失败（%1）").arg(where);
    case JobOutcome::Stopped:
        return QStringLiteral("自动运行已停止（%1）").arg(where);
    case JobOutcome::LoginExpired:
        return QStringLiteral("自动运行已中止：登录已失效，请在登录页重新登录（%1）").arg(where);
    case JobOutcome::Captcha:
        return QStringLiteral("自动运行已中止：网站要求验证码，请在登录页处理后再试（%1）").arg(where);
    case JobOutcome::Failed:
        break;
    }
    return QStringLiteral("自动运行已中止：出错了（%1）").arg(where);
}

std::optional<std::vector<JobKind>> parseChainSteps(const std::string& text) {
    std::array<bool, kJobKindCount> wanted{};
    std::size_t begin = 0;
    // The `<=` also reads the piece after the last comma. For "sales-fetch,batch-ship", the first
    // name ends at 11 and the second at size 22; begin then becomes 23 and the loop stops. Empty
    // text or a trailing comma yields an empty name, which is unknown and gives nullopt.
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find(',', begin), text.size());
        const std::string name = text.substr(begin, end - begin);
        const auto found = std::find_if(kStepNames.begin(), kStepNames.end(),
                                        [&](const char* step) { return name == step; });
        if (found == kStepNames.end())
            return std::nullopt;
        // A repeated name sets the same flag again, so duplicates collapse.
        wanted[static_cast<std::size_t>(found - kStepNames.begin())] = true;
        begin = end + 1;
    }
    std::vector<JobKind> steps;
    // The order comes from kChainOrder, not the text: "batch-ship,sales-fetch" gives SalesFetch
    // then BatchShipping.
    for (JobKind kind : kChainOrder)
        if (wanted[static_cast<std::size_t>(kind)])
            steps.push_back(kind);
    return steps;
}

JobChain::JobChain(JobController& jobs, std::function<bool()> saveLists, QObject* parent)
    : QObject(parent), m_jobs(jobs), m_saveLists(std::move(saveLists)) {
    // Every job's end arrives here, including those started by hand; onJobEnded filters them.
    connect(&m_jobs, &JobController::jobEnded, this, &JobChain::onJobEnded);
}

bool JobChain::start(std::vector<JobKind> steps) {
    if (isRunning() || steps.empty() || m_jobs.anyRunning())
        return false;
    m_steps = std::move(steps);
    m_next = 0;
    m_stepWithFailures.reset();
    startNext();
    return true;
}

void JobChain::stop() {
    if (m_current)
        m_jobs.stop(*m_current);
}

void JobChain::startNext() {
    // Precondition: m_next < m_steps.size(). start refuses an empty list, and onJobEnded finishes
    // instead of calling this at the end.
    const JobKind step = m_steps[m_next++];
    m_current = step;
    emit stepStarted(step);
    // A step whose routine is missing or whose thread cannot start ends the chain as failed.
    if (!m_jobs.start(step, true))
        finish(JobOutcome::Failed, step);
}

void JobChain::onJobEnded(JobKind kind, JobOutcome outcome) {
    if (!m_current || kind != *m_current)
        return; // a job the user started by hand, or an older thread of this one
    // The lists are saved after every step, stopped or failed too; a failed save turns any outcome
    // into Failed.
    if (m_saveLists && !m_saveLists()) {
        finish(JobOutcome::Failed, kind);
        return;
    }
    // A step that did part of its work leaves the rest to the next steps; the chain then ends
    // telling the first step that had failures.
    if (outcome == JobOutcome::DoneWithFailures && !m_stepWithFailures)
        m_stepWithFailures = kind;
    const bool goesOn = outcome == JobOutcome::Done || outcome == JobOutcome::DoneWithFailures;
    // With steps {SalesFetch, BatchShipping}, SalesFetch ending DoneWithFailures is noted and the
    // chain goes on. BatchShipping then ends Done with m_next == 2, and finish reports
    // DoneWithFailures at SalesFetch.
    if (!goesOn || m_next == m_steps.size()) {
        finish(outcome, kind);
        return;
    }
    startNext();
}

void JobChain::finish(JobOutcome outcome, JobKind step) {
    // Cleared before the signal, so isRunning is false in its handlers and a new start from them
    // is accepted.
    m_current.reset();
    // Only Done is rewritten; a stop, captcha or error keeps its own outcome and step.
    if (outcome == JobOutcome::Done && m_stepWithFailures) {
        outcome = JobOutcome::DoneWithFailures;
        step = *m_stepWithFailures;
    }
    m_stepWithFailures.reset();
    emit finished(outcome, step);
}

} // namespace dropship
