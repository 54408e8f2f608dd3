#pragma once
// Keeps the shop's record of its last unattended run (shops/last_run.h) as a run begins and ends:
// a --run-chain run, or a run of the window's schedule.

#include "shops/last_run.h"

#include <QString>
#include <filesystem>

namespace dropship {

class Clock;

class RunRecorder {
  public:
    // how: "--run-chain" or "定时自动运行". clock must outlive it.
    RunRecorder(std::filesystem::path workingFolder, QString how, Clock& clock);

    void begin();
    // exitStatus: what --run-chain --quit-when-done exits with for the outcome; outcome: what the run
    // said at its end. Nothing when no run was begun.
    void end(int exitStatus, const QString& outcome);
    bool running() const { return m_running; }

  private:
    QString now() const;
    void write();

    std::filesystem::path m_file;
    QString m_how;
    Clock& m_clock;
    LastRun m_run;
    bool m_running = false;
};

} // namespace dropship
