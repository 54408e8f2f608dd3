#pragma once
// The simulator as a process of its own, for the tests that run the real program against it:
// dropship-sim started on a free port, and the origins it prints read back.

#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace dropship::test {

class SimProcess {
  public:
    ~SimProcess() {
        m_process.terminate();
        m_process.waitForFinished();
    }

    // Starts it and reads what it prints; false (with the text in printed) when no origin came.
    bool start(QString& printed) {
        m_process.start(QStringLiteral(DROPSHIP_SIM_PATH), {});
        if (!m_process.waitForStarted())
            return false;
        const QRegularExpression base(QStringLiteral("--sim-origin-base (\\S+)"));
        for (int i = 0; i < 100 && !base.match(m_printed).hasMatch(); ++i) {
            m_process.waitForReadyRead(100);
            m_printed += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        printed = m_printed;
        return !base.match(m_printed).captured(1).isEmpty();
    }
    // The value for --sim-origin-base.
    QString base() const {
        return QRegularExpression(QStringLiteral("--sim-origin-base (\\S+)")).match(m_printed).captured(1);
    }
    // The origin of a role as printed ("consign", "sellerWorkbench", ...); empty when not printed.
    QString origin(const QString& role) const {
        return QRegularExpression(role + QStringLiteral("\\s+(\\S+)")).match(m_printed).captured(1);
    }

  private:
    QProcess m_process;
    QString m_printed;
};

} // namespace dropship::test
