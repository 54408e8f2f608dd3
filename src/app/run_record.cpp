/*
 * Writes the shop's last-run record at begin(), with the start time and how the run was started,
 * and again at end(), with the end time, exit status and outcome.
 */
#include "app/run_record.h"

#include "clock/clock.h"
#include "shops/shop_files.h"

#include <QDateTime>
#include <chrono>

namespace dropship {

RunRecorder::RunRecorder(std::filesystem::path workingFolder, QString how, Clock& clock)
    : m_file(ShopFiles(std::move(workingFolder)).lastRunFile()), m_how(std::move(how)), m_clock(clock) {}

QString RunRecorder::now() const {
    const auto msecs =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.wallNow().time_since_epoch()).count();
    // The clock's wall time is shown as local time to the second; the milliseconds are dropped by
    // the format.
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void RunRecorder::begin() {
    m_run = LastRun{now().toStdString(), {}, m_how.toStdString(), std::nullopt, {}};
    m_running = true;
    write();
}

void RunRecorder::end(int exitStatus, const QString& outcome) {
    // A second end(), or one without begin(), changes nothing, so the finished record is not
    // overwritten.
    if (!m_running)
        return;
    m_running = false;
    m_run.ended = now().toStdString();
    m_run.exitStatus = exitStatus;
    m_run.outcome = outcome.toStdString();
    write();
}

void RunRecorder::write() {
    if (const std::string error = writeLastRun(m_file, m_run); !error.empty())
        qWarning("dropship-desk: the record of this run could not be kept: %s", error.c_str());
}

} // namespace dropship
