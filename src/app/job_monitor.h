#pragma once
// What the window shows of the running jobs and of the session: in the status bar, per job, what
// it is doing now and how its last run ended ("已停止" after a stop), and whether a log-in session
// is present; in the activity panel, every line the jobs told, with its time, each run between its
// start line and its summary line, also appended to the day's log file in the working folder.
//
// The jobs only store into the activity sink; the window reads it on a timer. However often a job
// reports, the window is updated a few times a second and the job never waits for it.

#include "clock/clock.h"
#include "jobs/job_activity.h"
#include "jobs/job_outcome.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace dropship {

class JobController;

class JobMonitor : public QObject {
    Q_OBJECT
  public:
    struct Views {
        QLabel* progress = nullptr;    // the jobs' progress texts
        QLabel* session = nullptr;     // whether a session is present
        QPlainTextEdit* log = nullptr; // the activity panel
    };
    // What the cookie store holds of the session: the account (GBK, empty when there is none) and
    // the text of all the session's cookies, which a new log-in changes.
    struct SessionCookies {
        std::string account;
        std::string cookies;
    };
    // clock: for the time a counting job has left.
    JobMonitor(JobController& jobs, std::shared_ptr<CollectingActivity> activity,
               std::function<SessionCookies()> readSession, std::filesystem::path logFolder, Views views,
               Clock& clock = systemClock(), QObject* parent = nullptr);

    // Reads what the jobs told since the last refresh and shows it (the timer calls it).
    void refresh();
    static QString jobName(JobKind kind);
    // "约剩 …" for the time left, rounded up to the unit shown.
    static QString timeLeftText(std::chrono::seconds left);

  private:
    void showSession();
    QString runningText(JobKind kind);
    QString endingText(JobOutcome outcome) const;

    JobController& m_jobs;
    std::shared_ptr<CollectingActivity> m_activity;
    std::function<SessionCookies()> m_readSession;
    // A site can end a session and leave its cookies: after a job met the log-in page, the session
    // counts as ended until its cookies change (a new log-in) or a job gets through again.
    std::optional<std::string> m_cookiesOfEndedSession;
    // Whether a session was ever seen: a job that meets the log-in page before that was never
    // logged in, and is told so, not that its session ended.
    bool m_sessionSeen = false;
    std::filesystem::path m_logFolder;
    Views m_views;
    Clock& m_clock;
    QTimer m_timer;
    std::size_t m_linesShown = 0;
    int m_ticks = 0;
    // How each job's last run ended; none while it runs or once nothing is left to tell.
    std::array<std::optional<JobOutcome>, kJobKindCount> m_ended;
    // Where a counting run's count stood when it was first seen, for its pace.
    struct CountStart {
        Clock::TimePoint time;
        int done = 0;
    };
    std::array<std::optional<CountStart>, kJobKindCount> m_countStart;
};

} // namespace dropship
