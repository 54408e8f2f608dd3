// An expired session as the window shows it, for each of the five jobs started from its button:
// the lists hold rows every job would work on, the simulator's session ends (as after a log-out on
// another machine), and the job meets the log-in page. The user is told in Chinese to log in again,
// no closing notice that reads as success follows, every row of both lists stays byte for byte, and
// the status bar shows that no session is present. 手动发货, which opens the consign page in the login
// tab's browser, tells the user when that page is the log-in page.

#include "app/job_controller.h"
#include "app/job_monitor.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "fake_shipping_browser.h"
#include "jobs/login_check.h"
#include "model/order_columns.h"
#include "shipping/manual_shipping.h"
#include "sim/routes/consign_routes.h"
#include "sim/routes/purchase_routes.h"
#include "sim/routes/sales_routes.h"
#include "sim/sim_server.h"
#include "sim_desk.h"
#include "sim_log_in.h"
#include "web/cookie_store.h"
#include "web/http_client.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QWebEngineView>

Q_DECLARE_METATYPE(dropship::JobKind)

namespace dropship::test {

class LoginNoticeWindowTest : public QObject {
    Q_OBJECT

  private:
    // The states outlive the server, whose routes use them.
    sim::SalesSimState m_salesState;
    sim::PurchaseSimState m_purchaseState;
    sim::ConsignSimState m_consignState;
    sim::SimServer m_server;

    // Rows for every job: the first sales row pairs with the first purchase (batch shipping tries
    // it first), the second sales row lacks its address (the address query asks for it), the
    // second purchase is a 1688 order without details (the detail query asks for its page).
    static void fillLists(MainWindow& window) {
        addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 09:05:07"},
                                {SalesColumn::OrderNumber, "1593000000000001"},
                                {SalesColumn::Recipient, "张三"},
                                {SalesColumn::Mobile, "13800001111"},
                                {SalesColumn::Address, "浙江省杭州市文三路1号"}});
        addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 10:15:00"},
                                {SalesColumn::OrderNumber, "1593000000000002"}});
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 12:01:10"},
                                    {PurchaseColumn::Source, "淘宝"},
                                    {PurchaseColumn::OrderNumber, "5001"},
                                    {PurchaseColumn::Recipient, "张*"},
                                    {PurchaseColumn::Mobile, "138****1111"},
                                    {PurchaseColumn::Address, "浙江省 杭州市 文三路1号"},
                                    {PurchaseColumn::WaybillNumber, "880012345678901"},
                                    {PurchaseColumn::Carrier, "圆通速递"}});
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 13:20:00"},
                                    {PurchaseColumn::Source, "阿里"},
                                    {PurchaseColumn::OrderNumber, "1688000000000001"}});
    }

    static QString labelText(MainWindow& window, const char16_t* name) {
        auto* label = child<QLabel>(window, QString::fromUtf16(name));
        return label ? label->text() : QStringLiteral("(no label)");
    }

  private slots:
    void initTestCase() {
        sim::installSalesRoutes(m_server, m_salesState);
        sim::installPurchaseRoutes(m_server, m_purchaseState);
        sim::installConsignRoutes(m_server, m_consignState);
        // With a session, every job would find work: the report holds an order, the address and
        // the detail page answer, both sites list a purchase.
        m_salesState.setReportRows({{"1593000000000003", "", "王五", "北京市1号", "", "13700003333",
                                     "2016-01-28 11:00:00", "商品"}});
        m_salesState.setAddress(
            "1593000000000002",
            sim::SimAddressAnswer{sim::SimAddress{"李四", "上海市1号", "200120", "13900002222", ""},
                                  std::nullopt, false});
        m_purchaseState.setBoughtOrders({{"5002", "2016-01-28 12:00:00", "商品", {}}});
        m_purchaseState.setWholesaleOrders({{"1688000000000002", "2016-01-28 14:00:00"}});
        m_purchaseState.setWholesaleDetail("1688000000000001", {.name = "王*",
                                                                .address = "江苏省 南京市 中山路2号",
                                                                .mobile = "13600006666",
                                                                .phone = "",
                                                                .billNo = "3101234567890",
                                                                .carrier = "韵达快递"});
        QVERIFY(m_server.start());
    }

    void eachJobTellsOfTheEndedSession_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<JobKind>("kind");
        QTest::addColumn<QString>("notice");
        const QString ended = fromGbk(sessionEndedNotice());
        QTest::newRow("sales fetch") << QStringLiteral("按钮_取订单1") << JobKind::SalesFetch << ended;
        QTest::newRow("address query") << QStringLiteral("按钮_查询详情1") << JobKind::AddressQuery << ended;
        // The first list page already is the log-in page: nothing was fetched, and the notice says so.
        QTest::newRow("purchase fetch")
            << QStringLiteral("按钮_取订单") << JobKind::PurchaseFetch
            << QStringLiteral("淘宝要求重新登录，没有提取到任何订单。请先在登录页登录，再提取订单。");
        QTest::newRow("purchase details")
            << QStringLiteral("按钮_查询详情") << JobKind::PurchaseDetails << ended;
        QTest::newRow("batch shipping")
            << QStringLiteral("按钮1批量发货2") << JobKind::BatchShipping << ended;
    }

    void eachJobTellsOfTheEndedSession() {
        QFETCH(QString, button);
        QFETCH(JobKind, kind);
        QFETCH(QString, notice);
        QTemporaryDir folder; // no saved lists: only the rows filled below
        QVERIFY(folder.isValid());
        SimDesk desk(folder, m_server, {.beforeWindow = [this](Application& app) {
                         useFakeShippingBrowser(app, m_consignState, m_server.endpoints().consign);
                     }});
        Application& app = desk.app();
        MainWindow& window = desk.window();
        fillLists(window);
        QTRY_COMPARE(labelText(window, u"登录状态"), QStringLiteral("已登录：seller"));

        // The session ends on the site; the desk learns it only from the answers.
        app.http()->httpRequest(m_server.origin("seller") + "/logout");
        const auto salesBefore = window.sales().snapshot();
        const auto purchasesBefore = window.purchases().snapshot();
        const std::size_t shipmentsBefore = m_consignState.shipments().size();

        auto* start = child<QPushButton>(window, button);
        QVERIFY(start);
        start->click();
        if (kind == JobKind::BatchShipping)
            answerBatchConfirmation();
        answerBox(WindowNotices::informationBoxName(), notice.toUtf8().constData());
        QTRY_VERIFY(!window.jobs().isRunning(kind));
        QTRY_VERIFY(start->isEnabled()); // posted to the window by the job
        // Nothing that reads as a success follows the notice.
        QCoreApplication::processEvents();
        QVERIFY(!openBox(WindowNotices::informationBoxName()));
        QVERIFY(!openBox(WindowNotices::reminderBoxName()));

        QCOMPARE(window.sales().snapshot(), salesBefore);
        QCOMPARE(window.purchases().snapshot(), purchasesBefore);
        QCOMPARE(m_consignState.shipments().size(), shipmentsBefore);
        window.jobMonitor().refresh();
        QCOMPARE(labelText(window, u"任务进度"),
                 JobMonitor::jobName(kind) + QStringLiteral("：登录已失效，请重新登录"));
        QTRY_COMPARE(labelText(window, u"登录状态"), QStringLiteral("未登录"));
    }

    void manualShippingTellsWhenTheConsignPageIsTheLogInPage() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        SimDesk desk(folder, m_server, {.logIn = SimDeskSetup::LogIn::ThroughLoginPage});
        if (QTest::currentTestFailed())
            return;
        MainWindow& window = desk.window();
        QWebEngineView* browser = window.loginBrowser();
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("卖家中心"), 10000);
        fillLists(window);
        auto* view = child<QTableView>(window, QStringLiteral("超级列表框_卖订单"));
        QAction* manual =
            child<QMenu>(window, QStringLiteral("卖家菜单"))->findChild<QAction*>(QStringLiteral("手动发货"));
        QVERIFY(view && manual);
        QTRY_COMPARE(view->model()->rowCount(), 2);
        view->setCurrentIndex(view->model()->index(0, SalesColumn::OrderNumber));

        // With the session, the order's consign page opens and nothing is said.
        manual->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("发货"), 10000);
        QTest::qWait(300); // time for the page's markup to be read
        QVERIFY(!openBox(WindowNotices::informationBoxName()));

        // The session ends (a log-out in the same browser); the same command now meets the log-in page.
        browser->setUrl(QUrl(QString::fromStdString(m_server.origin("seller") + "/logout")));
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("登录"), 10000);
        manual->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            browser->url().toString().contains(QStringLiteral("trade_id=1593000000000001")), 10000);
        answerBox(WindowNotices::informationBoxName(), gbkToUtf8(manualShippingLoginNotice()).c_str());
        QCOMPARE(browser->title(), QStringLiteral("登录"));
        QTRY_COMPARE(labelText(window, u"登录状态"), QStringLiteral("未登录"));
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::LoginNoticeWindowTest)
#include "login_notice_window_test.moc"
