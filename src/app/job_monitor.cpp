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
// A pace is taken as the job's only after this long, so the first rows do not promise too much.
constexpr auto kPaceAfter = std::chrono::seconds(5);

} // namespace

QString JobMonitor::endingText(JobOutcome outcome) const {
    if (outcome == JobOutcome::LoginExpired && !m_sessionSeen)
        return QStringLiteral("未登录，请先在登录页登录");
    // In the order of JobOutcome.
    static const char16_t* const kTexts[] = {u"已完成",     u"已停止", u"登录已失效，请重新登录",
                                             u"出现验证码", u"出错",   u"已完成，有失败"};
    return QString::fromUtf16(kTexts[static_cast<int>(outcome)]);
}

QString JobMonitor::timeLeftText(std::chrono::seconds left) {
    const auto seconds = left.count();
    if (seconds < 60)
        return QStringLiteral("约剩 %1 秒").arg(std::max<long long>(seconds, 1));
    const auto minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return QStringLiteral("约剩 %1 分钟").arg(minutes);
    return QStringLiteral("约剩 %1 小时 %2 分钟").arg(minutes / 60).arg(minutes % 60);
}

QString JobMonitor::jobName(JobKind kind) {
    // In the order of JobKind.
    static const char16_t* const kNames[] = {u"提取买家订单", u"查询详情", u"提取卖家订单", u"查询地址",
                                             u"批量发货"};
    return QString::fromUtf16(kNames[static_cast<int>(kind)]);
}

JobMonitor::JobMonitor(JobController& jobs, std::shared_ptr<CollectingActivity> activity,
                       std::function<SessionCookies()> readSession, std::filesystem::path logFolder,
                       Views views, Clock& clock, QObject* parent)
    : QObject(parent), m_jobs(jobs), m_activity(std::move(activity)), m_readSession(std::move(readSession)),
      m_logFolder(std::move(logFolder)), m_views(views), m_clock(clock) {
    connect(&jobs, &JobController::jobStarted, this, [this](JobKind kind) {
        m_ended[static_cast<int>(kind)].reset();
        m_countStart[static_cast<int>(kind)].reset();
        if (m_readSession && !m_readSession().account.empty())
            m_sessionSeen = true;
        refresh();
    });
    connect(&jobs, &JobController::stopRequested, this, [this](JobKind kind) {
        m_ended[static_cast<int>(kind)] = JobOutcome::Stopped;
        refresh();
    });
    connect(&jobs, &JobController::jobEnded, this, [this](JobKind kind, JobOutcome outcome) {
        // A run stopped by its button stays "已停止" even when it noticed the stop at its end; the
        // end of an older run, stopped while a new one already runs, says nothing of the new one.
        std::optional<JobOutcome>& ended = m_ended[static_cast<int>(kind)];
        if (!ended && !m_jobs.isRunning(kind))
            ended = outcome;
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

// What a running job is doing: its count and the time left when it counts, its progress text,
// without the job's name when the text begins with it (the name is shown before it already).
QString JobMonitor::runningText(JobKind kind) {
    const CollectingActivity::Progress progress =
        m_activity ? m_activity->lastProgressWithCount(kind) : CollectingActivity::Progress{};
    QString text = QString::fromStdString(progress.text);
    const QString named = jobName(kind) + QStringLiteral("：");
    while (text.startsWith(named))
        text.remove(0, named.size());
    if (progress.total <= 0)
        return text.isEmpty() ? QStringLiteral("进行中") : text;

    QString counted = QStringLiteral("第 %1 / 共 %2 单").arg(progress.done).arg(progress.total);
    std::optional<CountStart>& start = m_countStart[static_cast<int>(kind)];
    const Clock::TimePoint now = m_clock.now();
    if (!start || progress.done < start->done)
        start = CountStart{now, progress.done};
    const auto elapsed = now - start->time;
    const int doneSince = progress.done - start->done;
    if (elapsed >= kPaceAfter && doneSince > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(
            elapsed * (progress.total - progress.done) / doneSince);
        counted += QStringLiteral("，") + timeLeftText(left);
    }
    if (!progress.textWithCount && !text.isEmpty())
        counted += QStringLiteral("（") + text + QStringLiteral("）");
    return counted;
}

void JobMonitor::refresh() {
    // The session first: a new log-in takes back what the jobs said of the session.
    if (m_ticks++ % kTicksPerSessionCheck == 0)
        showSession();
    QStringList parts;
    for (int index = 0; index < kJobKindCount; ++index) {
        const auto kind = static_cast<JobKind>(index);
        QString state;
        if (m_ended[index])
            state = endingText(*m_ended[index]);
        else if (m_jobs.isRunning(kind))
            state = runningText(kind);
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
                clockTimeText(line.time) + " [" +
                (line.byOwner ? std::string("操作") : jobName(line.kind).toStdString()) + "] " + line.text;
            if (m_views.log)
                m_views.log->appendPlainText(QString::fromStdString(shown));
            text += shown + "\n";
        }
        if (!text.empty() && !appendActivityLog(m_logFolder, lines.front().time, text))
            qWarning("dropship-desk: the activity log in %s could not be written", m_logFolder.c_str());
    }
}

void JobMonitor::showSession() {
    if (!m_views.session || !m_readSession)
        return;
    const SessionCookies session = m_readSession();
    if (m_cookiesOfEndedSession && *m_cookiesOfEndedSession != session.cookies)
        m_cookiesOfEndedSession.reset();
    if (!session.account.empty() && !m_cookiesOfEndedSession) {
        // Logged in (again): what the jobs said of a session that was not there is no longer so.
        m_sessionSeen = true;
        for (std::optional<JobOutcome>& ended : m_ended)
            if (ended == JobOutcome::LoginExpired)
                ended.reset();
    }
    const QString account = QString::fromStdString(gbkToUtf8(session.account));
    const QString text = session.account.empty()   ? QStringLiteral("未登录")
                         : m_cookiesOfEndedSession ? QStringLiteral("登录已失效：") + account
                                                   : QStringLiteral("已登录：") + account;
    if (m_views.session->text() != text)
        m_views.session->setText(text);
}

} // namespace dropship
