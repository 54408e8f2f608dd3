// Shipping end to end in the window: the lists as the fetch jobs leave them, "批量发货" through the
// application's wiring, the consign page of the simulator over loopback, the shipments it recorded,
// the cells of both lists and the notices; then 手动发货 from the sales list's menu.

#include "app/window_notices.h"
#include "app_test_support.h"
#include "fake_shipping_browser.h"
#include "model/order_columns.h"
#include "sim/routes/consign_routes.h"
#include "sim/routes/purchase_routes.h"
#include "sim/routes/sales_routes.h"
#include "sim/sim_server.h"
#include "sim_desk.h"
#include "sim_log_in.h"
#include "web/cookie_store.h"
#include "web/http_client.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWebEngineView>

namespace dropship::test {

using Shipment = sim::ConsignSimState::Shipment;

// Both tests drive the window through its buttons and menus against loopback simulators; the first
// uses the shared consign server started once in initTestCase, the second builds and starts a demo
// server of its own.
class ShippingFlowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir m_folder;
    // Members are destroyed in the reverse order of their declaration, so declaring this before
    // m_server is what makes it outlive the server.
    sim::ConsignSimState m_consign; // outlives the server, whose routes use it
    sim::SimServer m_server;

    // List cells hold GBK bytes, so they are converted before they are compared with QString
    // literals.
    static QString cell(OrderList& list, int row, int column) { return fromGbk(list.cell(row, column)); }

    // The lists as the fetch jobs leave them: two sales that pair, one shipped before, one whose
    // recipient bought nothing; the purchases with the recipients the suppliers show.
    static void fillLists(MainWindow& window) {
        // Pairs with the first purchase, whose recipient and mobile are masked forms of these; the
        // batch ships it.
        addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 09:05:07"},
                                {SalesColumn::OrderNumber, "1593000000000001"},
                                {SalesColumn::Recipient, "张三"},
                                {SalesColumn::Mobile, "13800001111"}});
        addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 10:15:00"},
                                {SalesColumn::OrderNumber, "1593000000000002"},
                                {SalesColumn::Recipient, "欧阳小明"},
                                {SalesColumn::Mobile, "13900002222"}});
        // Already carries a carrier; it is expected to end the batch with an empty status and no
        // shipment.
        addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 11:00:00"},
                                {SalesColumn::OrderNumber, "1593000000000003"},
                                {SalesColumn::Recipient, "李四"},
                                {SalesColumn::Mobile, "13700003333"},
                                {SalesColumn::Carrier, "申通快递"}});
        // No purchase has this recipient, so it is not shipped and its carrier stays empty; it is
        // also the row the manual test uses for the no-courier message.
        addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 12:00:00"},
                                {SalesColumn::OrderNumber, "1593000000000004"},
                                {SalesColumn::Recipient, "赵六"},
                                {SalesColumn::Mobile, "13600006666"}});
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 12:01:10"},
                                    {PurchaseColumn::Recipient, "张*"},
                                    {PurchaseColumn::Mobile, "138****1111"},
                                    {PurchaseColumn::WaybillNumber, "880012345678901"},
                                    {PurchaseColumn::Carrier, "圆通速递"}});
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 13:20:00"},
                                    {PurchaseColumn::Recipient, "欧阳*"},
                                    {PurchaseColumn::Mobile, "139****2222"},
                                    {PurchaseColumn::WaybillNumber, "75012345678901"},
                                    {PurchaseColumn::Carrier, "中通快递"}});
        // A purchase no sale pairs with; its status is expected to stay empty.
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 14:00:00"},
                                    {PurchaseColumn::Recipient, "孙*"},
                                    {PurchaseColumn::Mobile, "135****5555"},
                                    {PurchaseColumn::WaybillNumber, "SF1012345678901"},
                                    {PurchaseColumn::Carrier, "顺丰速运"}});
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        sim::installConsignRoutes(m_server, m_consign);
        QVERIFY(m_server.start());
    }

    void batchThenManualShipping() {
        // The fake shipping browser is installed before the window is built and points at the
        // simulator's consign endpoint.
        SimDesk desk(m_folder, m_server, {.beforeWindow = [this](Application& app) {
                         useFakeShippingBrowser(app, m_consign, m_server.endpoints().consign);
                     }});
        MainWindow& window = desk.window();
        fillLists(window);

        auto* start = child<QPushButton>(window, QStringLiteral("按钮1批量发货2"));
        QVERIFY(start);
        start->click();
        // The batch asks for confirmation first; only once that is answered is the button expected
        // to be disabled while the batch runs.
        answerBatchConfirmation();
        QVERIFY(!start->isEnabled());
        // The full summary is compared, and the batch is given up to 20 s to reach it.
        answerBox(WindowNotices::informationBoxName(),
                  "发货完成\n发货成功 2 个，失败 0 个，待确认 0 个，发货记录中已发货 0 个，没有匹配 1 个，"
                  "已在别处发货 0 个，交易已关闭 0 个",
                  20000);
        QTRY_VERIFY(start->isEnabled());

        // Exactly two shipments are recorded, in sales-row order, each with the purchase's waybill
        // and the carrier given as a code: purchase one's 圆通速递 becomes YTO, purchase two's 中通快递
        // becomes ZTO.
        QCOMPARE(m_consign.shipments(),
                 (std::vector<Shipment>{{"1593000000000001", "YTO", "880012345678901", true},
                                        {"1593000000000002", "ZTO", "75012345678901", true}}));
        OrderList& sales = window.sales();
        QCOMPARE(cell(sales, 0, SalesColumn::WaybillNumber), QStringLiteral("880012345678901"));
        QCOMPARE(cell(sales, 0, SalesColumn::Carrier), QStringLiteral("圆通速递"));
        QCOMPARE(cell(sales, 0, SalesColumn::Status), QStringLiteral("已匹配发货发功"));
        QCOMPARE(cell(sales, 0, SalesColumn::ShippingResult), QStringLiteral("发功"));
        QCOMPARE(cell(sales, 1, SalesColumn::Carrier), QStringLiteral("中通快递"));
        QCOMPARE(cell(sales, 2, SalesColumn::Status), QString());
        QCOMPARE(cell(sales, 3, SalesColumn::Carrier), QString());
        // Every sales row is marked scanned, the unshipped ones included.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(cell(sales, row, SalesColumn::Scanned), QStringLiteral("已扫描"));
        QCOMPARE(cell(window.purchases(), 0, PurchaseColumn::Status), QStringLiteral("已操作成功"));
        QCOMPARE(cell(window.purchases(), 1, PurchaseColumn::Status), QStringLiteral("已操作成功"));
        QCOMPARE(cell(window.purchases(), 2, PurchaseColumn::Status), QString());
        // The view shows it.
        auto* view = child<QTableView>(window, QStringLiteral("超级列表框_卖订单"));
        // The view's model updates after the store, so it is polled.
        QTRY_COMPARE(view->model()->index(1, SalesColumn::ShippingResult).data().toString(),
                     QStringLiteral("发功"));

        // A second run finds nothing left to ship.
        start->click();
        // A second batch still asks for confirmation, then reports that nothing matches before its
        // summary, and the consign page records no further shipments.
        answerBatchConfirmation();
        answerBox(WindowNotices::informationBoxName(), "没有匹配订单");
        answerBox(WindowNotices::informationBoxName(),
                  "发货完成\n发货成功 0 个，失败 0 个，待确认 0 个，发货记录中已发货 0 个，没有匹配 1 个，"
                  "已在别处发货 0 个，交易已关闭 0 个");
        QCOMPARE(m_consign.shipments().size(), std::size_t(2));

        // 手动发货 on the order whose recipient bought nothing, then on the first one.
        auto* tabs = child<QTabWidget>(window, QStringLiteral("选择夹1"));
        auto* display = child<QLineEdit>(window, QStringLiteral("编辑框显示内容"));
        QVERIFY(tabs && display);
        // Leaving the first tab hides the display box; the manual action is expected to bring the
        // first tab back.
        tabs->setCurrentIndex(2);
        QVERIFY(!display->isVisible());
        QMenu* menu = child<QMenu>(window, QStringLiteral("卖家菜单"));
        QAction* manual = menu->findChild<QAction*>(QStringLiteral("手动发货"));
        QVERIFY(manual);
        // Row 3 has no purchase: the browser still opens the consign page for its trade, but the
        // box only says there is no courier information and stays hidden.
        view->setCurrentIndex(view->model()->index(3, SalesColumn::OrderNumber));
        manual->trigger();
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(window.loginBrowser()->url().toString(),
                 QString::fromStdString(m_server.endpoints().consign +
                                        "/user/consign.htm?trade_id=1593000000000004"));
        QCOMPARE(display->text(), QStringLiteral("本订单1593000000000004没有相应的快递信息"));
        QVERIFY(!display->isVisible());
        // Row 0 has a waybill, so the box becomes visible with the number and the carrier on a
        // second line, after a CRLF.
        view->setCurrentIndex(view->model()->index(0, SalesColumn::OrderNumber));
        manual->trigger();
        QVERIFY(display->isVisible());
        QCOMPARE(display->text(),
                 QStringLiteral(
                     "本订单1593000000000001相应的快递信息\r\n快递单号：880012345678901快递公司：圆通速递"));
    }

    // The whole loop as a new user runs it on the demo simulator: log in on the login tab, fetch
    // the sales and their recipients, fetch the purchases and their details, then 批量发货 in the
    // real hidden browser, whose shipments the consign page then shows.
    void newUserShipsTheDemoOrders() {
        // A server of its own, separate from the shared one, carrying the demo's default route
        // sets.
        sim::SimServer demo;
        // The demo's route sets, named: a test binary keeps only the route files it refers to.
        sim::addSalesRoutes(demo);
        sim::addPurchaseRoutes(demo);
        sim::addConsignRoutes(demo);
        QVERIFY(demo.start());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Waits a fifth of the real ones: the consign page's submission has the time it needs to
        // arrive before the checks.
        SimDesk desk(folder, demo,
                     {.logIn = SimDeskSetup::LogIn::ThroughLoginPage,
                      .configure = [](AppConfig& config) { config.pacingScale = 0.2; }});
        // A failed check inside SimDesk's setup only returns from that setup, so the test has to
        // stop here itself rather than use a desk that was only partly built.
        if (QTest::currentTestFailed())
            return;
        Application& app = desk.app();
        MainWindow& window = desk.window();
        QWebEngineView* browser = window.loginBrowser();
        // The page title switches to 卖家中心 once the login page has been submitted.
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("卖家中心"), 10000);
        // The browser's session cookies reach the jobs' store, the wholesale site's included.
        const auto hasSession = [&app](const std::string& domain) {
            for (const Cookie& cookie : app.cookies().all())
                if (cookie.name == "cookie2" && cookie.domain == domain)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasSession(".sim.localhost"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(hasSession(".sim1688.localhost"), 10000);

        // The order matters: sales fetch, recipient query, purchase fetch with 选择框1 checked, then
        // details, each waiting for its notice; the expected counts are 3 sales, 1 recipient
        // filled, 7 purchases, 6 details filled.
        child<QPushButton>(window, QStringLiteral("按钮_取订单1"))->click();
        answerBox(WindowNotices::reminderBoxName(), "提取完成：新增 3 行，更新 0 行，未变 0 行", 20000);
        child<QPushButton>(window, QStringLiteral("按钮_查询详情1"))->click();
        answerBox(WindowNotices::informationBoxName(), "查询完毕：填写 1 行", 20000);
        child<QCheckBox>(window, QStringLiteral("选择框1"))->setChecked(true);
        child<QPushButton>(window, QStringLiteral("按钮_取订单"))->click();
        answerBox(WindowNotices::informationBoxName(), "提取单号完毕！新增 7 行，更新 0 行，未变 0 行",
                  30000);
        child<QPushButton>(window, QStringLiteral("按钮_查询详情"))->click();
        answerBox(WindowNotices::informationBoxName(), "查询完毕！填写 6 行", 30000);

        child<QPushButton>(window, QStringLiteral("按钮1批量发货2"))->click();
        answerBatchConfirmation();
        // Only the start of the summary is checked, since the other counts depend on the demo's
        // data.
        const QString done = answerBoxText(WindowNotices::informationBoxName(), 120000);
        QVERIFY2(done.startsWith(QStringLiteral("发货完成\n发货成功 3 个，失败 0 个，待确认 0 个")),
                 qPrintable(done));
        OrderList& sales = window.sales();
        QStringList shipped;
        // Every row must be scanned; the shipped rows are collected as recipient, carrier and
        // waybill, in row order.
        for (int row = 0; row < sales.rowCount(); ++row) {
            QCOMPARE(cell(sales, row, SalesColumn::Scanned), QStringLiteral("已扫描"));
            if (cell(sales, row, SalesColumn::ShippingResult) == QStringLiteral("发功"))
                shipped << cell(sales, row, SalesColumn::Recipient) + QLatin1Char(' ') +
                               cell(sales, row, SalesColumn::Carrier) + QLatin1Char(' ') +
                               cell(sales, row, SalesColumn::WaybillNumber);
        }
        // Three shipped orders, each with its supplier's carrier and waybill.
        QCOMPARE(shipped, (QStringList{QStringLiteral("张三 圆通速递 880012345678901"),
                                       QStringLiteral("李四 韵达快递 3101234567890"),
                                       QStringLiteral("王五 中通快递 75012345678901")}));
        // The marketplace has them: its consign page shows each shipment.
        for (int row = 0; row < sales.rowCount(); ++row) {
            if (cell(sales, row, SalesColumn::ShippingResult) != QStringLiteral("发功"))
                continue;
            // The consign page is fetched through the app's own HTTP client; its body is GBK, so
            // the label is converted, while the waybill cell is already GBK and is appended as it
            // is.
            const std::string page =
                app.http()->httpRequest(demo.endpoints().consign + "/user/consign.htm?trade_id=" +
                                        sales.cell(row, SalesColumn::OrderNumber));
            QVERIFY(page.find(utf8ToGbk("物流编号：") + sales.cell(row, SalesColumn::WaybillNumber)) !=
                    std::string::npos);
        }
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::ShippingFlowTest)
#include "shipping_flow_test.moc"
