#include "app/job_monitor.h"

#include "app/job_controller.h"
#include "jobs/activity_log_file.h"
#include "text/gbk.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>

namespace dropship {
namespace {

constexpr int kRefreshMilliseconds = 250;
constexpr int kTicksPerSessionCheck = 8; // the cookie store is read every two seconds

// In the order of JobOutcome.
QString endingText(JobOutcome outcome) {
    static const char16_t* const kTexts[] = {u"已完成",     u"已停止", u"登录已失效，请重新登录",
                                             u"出现验证码", u"出错",   u"已完成，有失败"};
    return QString::fromUtf16(kTexts[static_cast<int>(outcome)]);
}

} // namespace

QString JobMonitor::jobName(JobKind kind) {
    // In the order of JobKind.
    static const char16_t* const kNames[] = {u"提取买家订单", u"查询详情", u"提取卖家订单", u"查询地址",
                                             u"批量发货"};
    return QString::fromUtf16(kNames[static_cast<int>(kind)]);
}

JobMonitor::JobMonitor(JobController& jobs, std::shared_ptr<CollectingActivity> activity,
                       std::function<SessionCookies()> readSession, std::filesystem::path logFolder,
                       Views views, QObject* parent)
    : QObject(parent), m_jobs(jobs), m_activity(std::move(activity)), m_readSession(std::move(readSession)),
      m_logFolder(std::move(logFolder)), m_views(views) {
    connect(&jobs, &JobController::jobStarted, this, [this](JobKind kind) {
        m_ended[static_cast<int>(kind)].clear();
        refresh();
    });
    connect(&jobs, &JobController::stopRequested, this, [this](JobKind kind) {
        m_ended[static_cast<int>(kind)] = endingText(JobOutcome::Stopped);
        refresh();
    });
    connect(&jobs, &JobController::jobEnded, this, [this](JobKind kind, JobOutcome outcome) {
        // A run stopped by its button stays "已停止" even when it noticed the stop at its end; the
        // end of an older run, stopped while a new one already runs, says nothing of the new one.
        QString& ended = m_ended[static_cast<int>(kind)];
        if (ended.isEmpty() && !m_jobs.isRunning(kind))
            ended = endingText(outcome);
        if (outcome == JobOutcome::LoginExpired && m_readSession)
            m_cookiesOfEndedSession = m_readSession().cookies;
        else if (outcome == JobOutcome::Done || outcome == JobOutcome::DoneWithFailures)
            m_cookiesOfEndedSession.reset();
        m_ticks = 0; // a log-in may have changed: look at the session now
        refresh();
    });
    connect(&m_timer, &QTimer::timeout, this, &JobMonitor::refresh);
    m_timer.start(kRefreshMilliseconds);
    refresh();
}

void JobMonitor::refresh() {
    QStringList parts;
    for (int index = 0; index < kJobKindCount; ++index) {
        const auto kind = static_cast<JobKind>(index);
        QString state = m_ended[index];
        if (state.isEmpty() && m_jobs.isRunning(kind)) {
            const std::string progress = m_activity ? m_activity->lastProgress(kind) : std::string();
            state = progress.empty() ? QStringLiteral("进行中") : QString::fromStdString(progress);
        }
        if (!state.isEmpty())
            parts << jobName(kind) + QStringLiteral("：") + state;
    }
    const QString progressText = parts.join(QStringLiteral("    "));
    if (m_views.progress && m_views.progress->text() != progressText)
        m_views.progress->setText(progressText);

    if (m_activity) {
        const auto lines = m_activity->activityLinesFrom(m_linesShown);
        m_linesShown += lines.size();
        std::string text;
        for (const CollectingActivity::Line& line : lines) {
            const std::string shown =
                clockTimeText(line.time) + " [" + jobName(line.kind).toStdString() + "] " + line.text;
            if (m_views.log)
                m_views.log->appendPlainText(QString::fromStdString(shown));
            text += shown + "\n";
        }
        if (!text.empty() && !appendActivityLog(m_logFolder, lines.front().time, text))
            qWarning("dropship-desk: the activity log in %s could not be written", m_logFolder.c_str());
    }
    if (m_ticks++ % kTicksPerSessionCheck == 0)
        showSession();
}

void JobMonitor::showSession() {
    if (!m_views.session || !m_readSession)
        return;
    const SessionCookies session = m_readSession();
    if (m_cookiesOfEndedSession && *m_cookiesOfEndedSession != session.cookies)
        m_cookiesOfEndedSession.reset();
    const QString account = QString::fromStdString(gbkToUtf8(session.account));
    const QString text = session.account.empty()   ? QStringLiteral("未登录")
                         : m_cookiesOfEndedSession ? QStringLiteral("登录已失效：") + account
                                                   : QStringLiteral("已登录：") + account;
    if (m_views.session->text() != text)
        m_views.session->setText(text);
}

} // namespace dropship
