#pragma once
// One run of the chain from the command line: wait for a session (the marketplace's account
// cookie "_nk_"; a shop still logged in from an earlier start has it at once), run the chosen
// steps, then either close the window and report the outcome as the exit status, or leave the
// window open with a box that says how the run went. The shop's record of its last unattended run
// says when it began and how it ended.
//
// Nobody watches such a run: a list that cannot be saved is told on the standard error stream and
// in the activity log (never in a box), ends the chain, and makes the exit status SaveFailed; the
// files on disk stay the old ones.

#include "app/run_options.h"
#include "app/run_record.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>
#include <thread>

namespace dropship {

class Application;
class MainWindow;

class UnattendedRun : public QObject {
    Q_OBJECT
  public:
    UnattendedRun(Application& app, MainWindow& window, RunOptions options, QObject* parent = nullptr);
    ~UnattendedRun() override;

    // Starts waiting for the session (and signs on to the simulator when asked to), once the
    // window's lists are in: called while they are still being read, it waits for them first.
    void begin();
    // How often the cookie store is looked at while waiting (tests make it short).
    void setSessionPollInterval(std::chrono::milliseconds interval) { m_poll.setInterval(interval); }
    // A signal asked the process to end: the running step is stopped, and the run ends as stopped
    // (or as a failed save), its lists saved.
    void terminate();
    // The status the run ended with, once it has.
    std::optional<RunExitCode> endedWith() const { return m_endedWith; }

  signals:
    // The run is over. With --quit-when-done the window is closed (lists saved) before this.
    void ended(dropship::RunExitCode code);

  private:
    bool hasSession() const;
    void checkSession();
    void runChain();
    void finish(RunExitCode code, QString message);

    Application& m_app;
    MainWindow& m_window;
    RunOptions m_options;
    QTimer m_poll;
    std::chrono::steady_clock::time_point m_loginDeadline;
    std::jthread m_signOn;
    bool m_finished = false;
    bool m_waitingForLists = false;
    bool m_begun = false;
    std::optional<RunExitCode> m_endedWith;
    QString m_saveFailure; // the last failed save's message, empty while every save went through
    std::optional<bool> m_wholesaleBefore; // 选择框1 before --with-1688 ticked it for the run
    RunRecorder m_record;
};

} // namespace dropship
