/*
 * Reruns summarizeDesk on a LatestWork thread when the watched models change or refresh() is
 * called, and brings the result back to the object's thread through a queued call. A single-shot
 * timer groups bursts of changes into one run. Changes that arrive while a summary is being worked
 * out only set a flag, and the timer starts once that summary lands. A generation counter lets
 * only the newest request's result through.
 */
#include "app/desk_summary_watch.h"

#include "app/latest_work.h"

#include <QAbstractItemModel>
#include <QDate>
#include <algorithm>
#include <chrono>

namespace dropship {
namespace {

// The lowest settle delay; a slow summary raises the interval, but never below this value.
constexpr int kChangesSettleMs = 1500;

// Uses the local date, read on the calling thread when the work is handed over.
std::chrono::year_month_day today() {
    const QDate date = QDate::currentDate();
    return std::chrono::year_month_day{std::chrono::year{date.year()},
                                       std::chrono::month{static_cast<unsigned>(date.month())},
                                       std::chrono::day{static_cast<unsigned>(date.day())}};
}

} // namespace

DeskSummaryWatch::DeskSummaryWatch(std::shared_ptr<const OrderList> sales,
                                   std::shared_ptr<const OrderList> purchases,
                                   std::filesystem::path journalFile, std::vector<QAbstractItemModel*> models,
                                   QObject* parent)
    : QObject(parent), m_sales(std::move(sales)), m_purchases(std::move(purchases)),
      m_journalFile(std::move(journalFile)), m_work(std::make_unique<LatestWork>()) {
    m_pending.setSingleShot(true);
    m_pending.setInterval(kChangesSettleMs);
    connect(&m_pending, &QTimer::timeout, this, &DeskSummaryWatch::refresh);
    // Not restarted by every change: a job that writes all the time must not keep the summary off.
    auto changed = [this] {
        if (m_working)
            m_changedMeanwhile = true;
        else if (!m_pending.isActive())
            m_pending.start();
    };
    for (QAbstractItemModel* model : models) {
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
    }
    refresh();
}

DeskSummaryWatch::~DeskSummaryWatch() {
    m_work.reset();
}

void DeskSummaryWatch::refresh() {
    m_pending.stop();
    m_working = true;
    m_changedMeanwhile = false;
    // Each call raises the generation, and a result tagged with an older number is dropped when it
    // arrives, so m_working stays true until the newest result lands.
    const int generation = ++m_generation;
    // The shared pointers are copied into the work, which keeps both lists alive for as long as
    // the worker uses them.
    m_work->run([this, sales = m_sales, purchases = m_purchases, journal = m_journalFile, day = today(),
                 generation](std::stop_token stop) {
        const auto started = std::chrono::steady_clock::now();
        std::optional<DeskSummary> summary = summarizeDesk(*sales, *purchases, journal, day, stop);
        // A stopped summary posts nothing back.
        if (!summary)
            return;
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        auto result = std::make_shared<const DeskSummary>(std::move(*summary));
        QMetaObject::invokeMethod(
            this,
            [this, result, generation, tookMs] {
                if (generation != m_generation)
                    return; // a newer summary is on its way
                m_working = false;
                // A summary of a year's lists takes seconds: while a run writes all the time, the
                // next one waits at least as long as this one took, so it never keeps a core busy.
                m_pending.setInterval(static_cast<int>(std::max<long long>(kChangesSettleMs, tookMs)));
                m_latest = result;
                emit updated(result);
                // Changes made during the work start the timer only now, so they are summed after
                // this result instead of being lost.
                if (m_changedMeanwhile) {
                    m_changedMeanwhile = false;
                    m_pending.start();
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace dropship
