// dropship-desk --run-chain as a user runs it: the real program and the real simulator program,
// each a process of its own, talking over loopback. The exit status says how the run went and the
// list files hold what it fetched.

#include "model/list_file.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "text/gbk.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace dropship::test {

class RunChainProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_sim;
    QString m_simBase;
    QString m_consignOrigin;
    QString m_workbenchOrigin;

    void loadSaved(OrderList& list, const char* name) {
        loadList(list, std::filesystem::path(m_folder.path().toStdString()) / name);
    }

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
        m_consignOrigin = QRegularExpression(QStringLiteral("consign\\s+(\\S+)")).match(printed).captured(1);
        m_workbenchOrigin =
            QRegularExpression(QStringLiteral("sellerWorkbench\\s+(\\S+)")).match(printed).captured(1);
        QVERIFY(!m_consignOrigin.isEmpty() && !m_workbenchOrigin.isEmpty());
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
        loadSaved(sales, kSalesListFile);
        QVERIFY(sales.rowCount() > 0);
        // The address query ran after the fetch: every row has its recipient.
        for (int row = 0; row < sales.rowCount(); ++row)
            QVERIFY2(!sales.cell(row, SalesColumn::Recipient).empty(), qPrintable(QString::number(row)));
    }

    // After the sales steps above: the rest of the loop, purchases from both sites, then shipping on
    // the simulator's consign page through the hidden browser.
    void wholeLoopShipsTheMatchedOrders() {
        QString errors;
        const int status =
            runDesk({QStringLiteral("--sim-origin-base"), m_simBase, QStringLiteral("--run-chain"),
                     QStringLiteral("--quit-when-done"), QStringLiteral("--with-1688"),
                     QStringLiteral("--sim-login"), QStringLiteral("demo:demo")},
                    &errors);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(errors)));

        OrderList purchases(PurchaseColumn::Count);
        loadSaved(purchases, kPurchaseListFile);
        QVERIFY(purchases.rowCount() > 0);
        OrderList sales(SalesColumn::Count);
        loadSaved(sales, kSalesListFile);
        // The demo's purchases went to these recipients with these waybills.
        const std::map<std::string, std::string> expected{{"1593000000000001", "880012345678901"},
                                                          {"1593000000000002", "3101234567890"},
                                                          {"1593000000000003", "75012345678901"}};
        std::map<std::string, std::string> shipped;
        for (int row = 0; row < sales.rowCount(); ++row)
            if (!sales.cell(row, SalesColumn::WaybillNumber).empty())
                shipped[sales.cell(row, SalesColumn::OrderNumber)] =
                    sales.cell(row, SalesColumn::WaybillNumber);
        QCOMPARE(shipped, expected);

        // The simulator recorded each shipment: the order's consign page shows its waybill.
        CookieStore cookies;
        CurlHttpClient http(cookies);
        http.httpRequest(m_workbenchOrigin.toStdString() + "/login", HttpMethod::Post,
                         "user=check&password=check");
        for (const auto& [order, waybill] : expected) {
            const auto page =
                http.httpRequest(m_consignOrigin.toStdString() + "/user/consign.htm?trade_id=" + order);
            const std::string text(page.begin(), page.end());
            QVERIFY2(text.find(utf8ToGbk("物流编号")) != std::string::npos, order.c_str());
            QVERIFY2(text.find(waybill) != std::string::npos, order.c_str());
        }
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
