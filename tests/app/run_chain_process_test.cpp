// dropship-desk --run-chain as a user runs it: the real program and the real simulator program,
// each a process of its own, talking over loopback. The exit status says how the run went and the
// list files hold what it fetched.

#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "text/gbk.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace dropship::test {

class RunChainProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_sim;
    QString m_simBase;

    // Runs the program in the test's folder with its configuration kept there too.
    int runDesk(const QStringList& args, QString* errors = nullptr) {
        QProcess desk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        desk.setProcessEnvironment(env);
        desk.setWorkingDirectory(m_folder.path());
        desk.start(QStringLiteral(DROPSHIP_DESK_PATH),
                   args + QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")});
        if (!desk.waitForFinished(120000)) {
            desk.kill();
            desk.waitForFinished();
            return -1;
        }
        if (errors)
            *errors = QString::fromUtf8(desk.readAllStandardError());
        return desk.exitStatus() == QProcess::NormalExit ? desk.exitCode() : -1;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        m_sim.start(QStringLiteral(DROPSHIP_SIM_PATH), {});
        QVERIFY(m_sim.waitForStarted());
        QString printed;
        const QRegularExpression base(QStringLiteral("--sim-origin-base (\\S+)"));
        for (int i = 0; i < 100 && !base.match(printed).hasMatch(); ++i) {
            m_sim.waitForReadyRead(100);
            printed += QString::fromUtf8(m_sim.readAllStandardOutput());
        }
        m_simBase = base.match(printed).captured(1);
        QVERIFY2(!m_simBase.isEmpty(), qPrintable(printed));
    }

    void cleanupTestCase() {
        m_sim.terminate();
        m_sim.waitForFinished();
    }

    void salesStepsFetchTheDemoOrders() {
        QString errors;
        const int status =
            runDesk({QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                     QStringLiteral("address-query,sales-fetch"), QStringLiteral("--quit-when-done"),
                     QStringLiteral("--sim-login"), QStringLiteral("demo:demo")},
                    &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));
        OrderList sales(SalesColumn::Count);
        loadList(sales, std::filesystem::path(m_folder.path().toStdString()) / kSalesListFile);
        QVERIFY(sales.rowCount() > 0);
        // The address query ran after the fetch: every row has its recipient.
        for (int row = 0; row < sales.rowCount(); ++row)
            QVERIFY2(!sales.cell(row, SalesColumn::Recipient).empty(), qPrintable(QString::number(row)));
    }

    void noLoginWithinTheTimeOut() {
        QString errors;
        const int status =
            runDesk({QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                     QStringLiteral("sales-fetch"), QStringLiteral("--quit-when-done"),
                     QStringLiteral("--login-timeout"), QStringLiteral("1")},
                    &errors);
        QCOMPARE(status, 3);
        QVERIFY2(errors.contains(QStringLiteral("没有登录")), qPrintable(errors));
    }

    void badOptionsStartNothing() {
        QCOMPARE(runDesk({QStringLiteral("--run-chain"), QStringLiteral("ship-everything")}), 2);
        QCOMPARE(runDesk({QStringLiteral("--quit-when-done")}), 2);
    }
};

} // namespace dropship::test

QTEST_GUILESS_MAIN(dropship::test::RunChainProcessTest)
#include "run_chain_process_test.moc"
