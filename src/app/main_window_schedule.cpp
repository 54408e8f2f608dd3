// The chain of jobs in the window: the schedule on the sales tab, the next run in the status bar,
// and a word to the user when a chain ends other than done.

#include "app/chain_schedule.h"
#include "app/desk_notices.h"
#include "app/elided_label.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/preferences.h"
#include "app/run_options.h"
#include "app/run_record.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QStatusBar>

namespace dropship {

namespace {

const QString kIncludeWholesaleKey = QStringLiteral("purchases/includeWholesale");
const QString kScheduleEnabledKey = QStringLiteral("schedule/enabled");
const QString kScheduleMinutesKey = QStringLiteral("schedule/minutes");

} // namespace

void MainWindow::wireChain() {
    m_ui.nextRun = new ElidedLabel(QStringLiteral("nextRunLabel"), 200, m_ui.statusBar);
    m_ui.nextRun->keepWhole();
    m_ui.statusBar->addPermanentWidget(m_ui.nextRun);
    // A label of its own, not a status bar message: a message would hide the jobs' progress beside
    // it for as long as it stays.
    m_ui.chainState = new ElidedLabel(QStringLiteral("chainStateLabel"), 320, m_ui.statusBar);
    m_ui.statusBar->addWidget(m_ui.chainState);
    m_chain = new JobChain(
        *m_jobs, [this] { return saveLists(); }, this);
    Clock& clock = config().clock ? *config().clock : systemClock();
    m_scheduledRun =
        std::make_unique<RunRecorder>(config().workingFolder, QStringLiteral("定时自动运行"), clock);
    m_schedule = new ChainSchedule(
        // A run that falls due while the lists are still being read waits for them like for a job.
        clock, [this] { return !m_listsLoaded || m_jobs->anyRunning() || m_chain->isRunning(); },
        [this] {
            // A window left open for days must still ask for the right days.
            fillDateBoxes();
            m_scheduledRun->begin();
            m_chain->start({std::begin(kChainOrder), std::end(kChainOrder)});
        },
        this);
    connect(m_chain, &JobChain::finished, this, &MainWindow::tellChainOutcome);
    connect(m_chain, &JobChain::stepStarted, this, [this](JobKind step) {
        m_ui.chainState->setText(QStringLiteral("自动运行：%1").arg(chainStepCaption(step)));
        // The counts told at the end are this chain's shipping run's, or none.
        m_app.activity()->forgetShippingTally();
    });
    connect(m_schedule, &ChainSchedule::nextRunChanged, this, &MainWindow::showNextRun);

    Preferences& preferences = m_app.preferences();
    m_ui.includeWholesale->setChecked(preferences.readBool(kIncludeWholesaleKey, false));
    m_ui.scheduleMinutes->setValue(preferences.readInt(kScheduleMinutesKey, 30));
    m_schedule->setIntervalMinutes(m_ui.scheduleMinutes->value());
    m_ui.scheduleEnabled->setChecked(preferences.readBool(kScheduleEnabledKey, false));
    m_schedule->setEnabled(m_ui.scheduleEnabled->isChecked());
    showNextRun();
    connect(m_ui.includeWholesale, &QCheckBox::toggled, this, [this](bool on) {
        if (m_rememberWholesale)
            m_app.preferences().write(kIncludeWholesaleKey, on);
    });
    connect(m_ui.scheduleEnabled, &QCheckBox::toggled, this, [this](bool on) {
        m_app.preferences().write(kScheduleEnabledKey, on);
        m_schedule->setEnabled(on);
    });
    connect(m_ui.scheduleMinutes, &QSpinBox::valueChanged, this, [this](int minutes) {
        m_app.preferences().write(kScheduleMinutesKey, minutes);
        m_schedule->setIntervalMinutes(minutes);
    });
}

void MainWindow::setIncludeWholesale(bool include, bool remember) {
    m_rememberWholesale = remember;
    m_ui.includeWholesale->setChecked(include);
    m_rememberWholesale = true;
}

bool MainWindow::includesWholesale() const {
    return m_ui.includeWholesale->isChecked();
}

void MainWindow::showNextRun() {
    const auto next = m_schedule->nextRun();
    if (!next) {
        m_ui.nextRun->clear();
    } else {
        const auto msecs =
            std::chrono::duration_cast<std::chrono::milliseconds>(next->time_since_epoch()).count();
        m_ui.nextRun->setText(
            QStringLiteral("下次自动运行：%1")
                .arg(QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("MM-dd HH:mm"))));
    }
    if (m_deskNotices) // made after the schedule
        m_deskNotices->setNextRun(m_ui.nextRun->text());
}

void MainWindow::tellChainOutcome(JobOutcome outcome, JobKind step) {
    const QString text = chainOutcomeText(outcome, step);
    m_scheduledRun->end(static_cast<int>(exitCodeFor(outcome)), text); // not begun: a --run-chain run
    m_ui.chainState->setText(text);
    // The owner may be away from the window: the tray (or the title) tells how the run went.
    QString told = text;
    if (const std::optional<ShippingTally> tally = m_app.activity()->lastShippingTally()) {
        told += QStringLiteral("\n发货成功 %1 个，失败 %2 个，待确认 %3 个，等待快递单号 %4 个")
                    .arg(tally->shipped)
                    .arg(tally->failed)
                    .arg(tally->unconfirmed)
                    .arg(tally->waitingForWaybills);
        // Held orders wait for the owner (their waybill put right with the supplier), as a failure does.
        if (tally->held > 0)
            told += QStringLiteral("，被拦下 %1 个").arg(tally->held);
        m_app.activity()->forgetShippingTally();
    }
    if (!m_ui.nextRun->text().isEmpty())
        told += QLatin1Char('\n') + m_ui.nextRun->text();
    m_deskNotices->tell(told);
    // A run that did not end normally needs the user (log in again, a captcha, a fault); the box
    // does not wait, so the schedule goes on meanwhile.
    if (outcome == JobOutcome::Done)
        return;
    QMessageBox* box = noticeBox(QMessageBox::Information, QStringLiteral("自动运行"), text, this);
    box->setObjectName(QStringLiteral("chainOutcomeBox"));
    box->show();
}

} // namespace dropship
