// The purchase tab end to end: the real window, its wiring of the purchase jobs, the libcurl client
// and the simulator's demo purchases over loopback. "提取订单" with the 1688 box ticked fills the
// list from both sites, "查询详情" completes the rows, with the notices and button states the user
// sees.

#include "app/window_notices.h"
#include "app_test_support.h"
#include "model/order_columns.h"
#include "sim/routes/purchase_routes.h"
#include "sim/sim_server.h"
#include "sim_desk.h"
#include "web/cookie_store.h"
#include "web/http_client.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWebEngineView>

namespace dropship::test {

class PurchaseFlowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir m_folder;
    sim::SimServer m_server;

    // Presses OK on the open information box after checking its text.
    static void answerInformation(const char* expectedUtf8) {
        const QString name = WindowNotices::informationBoxName();
        QTRY_VERIFY_WITH_TIMEOUT(openBox(name), 10000);
        QMessageBox* box = openBox(name);
        QCOMPARE(box->text(), QString::fromUtf8(expectedUtf8));
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!openBox(name));
    }

    QString cell(MainWindow& window, int row, int column) {
        return fromGbk(window.purchases().cell(row, column));
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        sim::addPurchaseRoutes(m_server); // the demo's purchases
        QVERIFY(m_server.start());
    }

    void fetchBothSitesThenCompleteTheRows() {
        // The log-in session in the one cookie store, as the login tab leaves it.
        SimDesk desk(m_folder, m_server, {.user = "tb_buyer"});
        MainWindow& window = desk.window();

        auto* fetch = child<QPushButton>(window, QStringLiteral("按钮_取订单"));
        auto* details = child<QPushButton>(window, QStringLiteral("按钮_查询详情"));
        auto* wholesale = child<QCheckBox>(window, QStringLiteral("选择框1"));
        auto* start = child<QLineEdit>(window, QStringLiteral("编辑框开始时间"));
        auto* end = child<QLineEdit>(window, QStringLiteral("编辑框结束时间"));
        QVERIFY(fetch && details && wholesale && start && end);
        start->setText(QStringLiteral("2016-01-28"));
        end->setText(QStringLiteral("2016-01-29"));
        wholesale->setChecked(true);

        fetch->click();
        QVERIFY(!fetch->isEnabled());
        answerInformation("提取单号完毕！新增 7 行，更新 0 行，未变 0 行");
        QTRY_VERIFY(fetch->isEnabled());
        QCOMPARE(window.purchases().rowCount(), 7); // four Taobao purchases, three 1688 ones
        QCOMPARE(cell(window, 0, PurchaseColumn::Source), QStringLiteral("淘宝"));
        QCOMPARE(cell(window, 0, PurchaseColumn::AccountName), QStringLiteral("tb_buyer"));
        QCOMPARE(cell(window, 4, PurchaseColumn::Source), QStringLiteral("阿里"));
        QCOMPARE(cell(window, 6, PurchaseColumn::No), QStringLiteral("7"));
        bool rangeSent = false;
        for (const sim::Request& request : m_server.requests())
            rangeSent = rangeSent || (request.path == sim::kWholesaleListPath &&
                                      request.queryParam("startDate") == "2016-01-28" &&
                                      request.queryParam("endDate") == "2016-01-29");
        QVERIFY(rangeSent);
        auto* view = child<QTableView>(window, QStringLiteral("超级列表框_买订单"));
        QTRY_COMPARE(view->model()->rowCount(), 7);

        details->click();
        QVERIFY(!details->isEnabled());
        answerInformation("查询完毕！填写 6 行");
        QTRY_VERIFY(details->isEnabled());
        QCOMPARE(cell(window, 0, PurchaseColumn::Recipient), QStringLiteral("张*"));
        QCOMPARE(cell(window, 0, PurchaseColumn::Mobile), QStringLiteral("138****1111"));
        QCOMPARE(cell(window, 0, PurchaseColumn::WaybillNumber), QStringLiteral("880012345678901"));
        QCOMPARE(cell(window, 0, PurchaseColumn::Carrier), QStringLiteral("圆通速递"));
        QCOMPARE(cell(window, 2, PurchaseColumn::WaybillNumber), QString()); // not collected yet
        QCOMPARE(cell(window, 4, PurchaseColumn::Mobile), QStringLiteral("025-66668888"));
        QCOMPARE(cell(window, 4, PurchaseColumn::Carrier), QStringLiteral("韵达快递"));
        QCOMPARE(cell(window, 5, PurchaseColumn::Recipient), QStringLiteral("孙*")); // the new-step page
        QTRY_COMPARE(view->model()->index(0, PurchaseColumn::Carrier).data().toString(),
                     QStringLiteral("圆通速递"));
    }

    // As a new user: the demo simulator with every route set, the log-in typed into the login
    // tab's browser (whose cookies reach the jobs' store, the wholesale session included), then
    // the purchase tab's two buttons.
    void newUserLogsInOnTheLoginPageAndFillsThePurchaseTab() {
        sim::SimServer demo;
        sim::installRegisteredRouteSets(demo);
        QVERIFY(demo.start());
        QTemporaryDir folder; // a first start: no saved lists
        QVERIFY(folder.isValid());
        SimDesk desk(folder, demo, {.logIn = SimDeskSetup::LogIn::ThroughLoginPage});
        if (QTest::currentTestFailed())
            return;
        Application& app = desk.app();
        MainWindow& window = desk.window();
        QWebEngineView* browser = window.loginBrowser();
        const auto hasSession = [&app](const std::string& domain) {
            for (const Cookie& cookie : app.cookies().all())
                if (cookie.name == "cookie2" && cookie.domain == domain)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasSession(".sim.localhost"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(hasSession(".sim1688.localhost"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("卖家中心"), 10000);

        child<QCheckBox>(window, QStringLiteral("选择框1"))->setChecked(true);
        child<QPushButton>(window, QStringLiteral("按钮_取订单"))->click();
        answerInformation("提取单号完毕！新增 7 行，更新 0 行，未变 0 行");
        QCOMPARE(window.purchases().rowCount(), 7);
        QCOMPARE(cell(window, 0, PurchaseColumn::AccountName), QStringLiteral("新用户"));
        child<QPushButton>(window, QStringLiteral("按钮_查询详情"))->click();
        answerInformation("查询完毕！填写 6 行");
        QCOMPARE(cell(window, 1, PurchaseColumn::Recipient), QStringLiteral("王*"));
        QCOMPARE(cell(window, 4, PurchaseColumn::WaybillNumber), QStringLiteral("3101234567890"));
        QCOMPARE(cell(window, 5, PurchaseColumn::Carrier), QStringLiteral("顺丰速运"));

        // What the user sees, for a look by eye.
        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        if (!outDir.isEmpty()) {
            child<QTabWidget>(window, QStringLiteral("选择夹1"))->setCurrentIndex(1);
            window.resize(1280, 800);
            QCoreApplication::processEvents();
            QVERIFY(window.grab().save(QDir(outDir).filePath(QStringLiteral("purchase_demo.png"))));
        }
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::PurchaseFlowTest)
#include "purchase_flow_test.moc"
