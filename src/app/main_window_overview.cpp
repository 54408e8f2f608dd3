// The day at a glance in the window: the desk's summary worked out as the lists change and as jobs
// end, shown as the state chips above the sales list and on the 概览 tab, with the last and the next
// unattended run.

#include "app/chain_schedule.h"
#include "app/desk_summary_watch.h"
#include "app/elided_label.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/main_window.h"
#include "app/overview_panel.h"
#include "app/state_chips.h"
#include "app/window_notices.h"
#include "listmodel/order_sort_proxy.h"
#include "listmodel/order_table_model.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QTableView>

namespace dropship {

void MainWindow::wireOverview() {
    m_deskSummary = new DeskSummaryWatch(m_sales, m_purchases, config().workingFolder / kShippingJournalFile,
                                         {m_salesModel, m_purchaseModel}, this);
    auto* proxy = qobject_cast<OrderSortProxy*>(m_ui.salesView->model());
    m_ui.stateChips = new StateChips(proxy, m_sales, config().workingFolder, m_ui.salesView->parentWidget());
    m_ui.salesFilterRow->insertWidget(0, m_ui.stateChips);
    connect(m_ui.stateChips, &StateChips::exported, this, [this](const QString& text) {
        logCommand("导出未匹配订单：" + text.toStdString());
        m_notices->information(utf8ToGbk(text.toStdString()), {});
    });
    connect(m_deskSummary, &DeskSummaryWatch::updated, this,
            [this](const std::shared_ptr<const DeskSummary>& summary) {
                m_ui.stateChips->showSummary(summary);
                m_ui.overview->showSummary(summary);
            });
    // A job's end can change the journal, which no list change tells.
    connect(m_jobs.get(), &JobController::jobEnded, m_deskSummary, &DeskSummaryWatch::refresh);
    connect(m_chain, &JobChain::finished, this, [this](JobOutcome outcome, JobKind step) {
        m_ui.overview->showLastRun(QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm ")) +
                                   chainOutcomeText(outcome, step));
    });
    auto showNext = [this] {
        const auto next = m_schedule->nextRun();
        const auto msecs =
            next ? std::chrono::duration_cast<std::chrono::milliseconds>(next->time_since_epoch()).count()
                 : 0;
        m_ui.overview->showNextRun(
            next ? QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("MM-dd HH:mm")) : QString());
    };
    connect(m_schedule, &ChainSchedule::nextRunChanged, this, showNext);
    showNext();
    m_ui.overview->showLastRun(QStringLiteral("还没有"));
}

} // namespace dropship
