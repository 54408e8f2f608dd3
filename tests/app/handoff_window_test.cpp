// The owner's part in the window, on the simulator over loopback: a verification code on the
// consign page in the middle of a batch run comes to the login tab with its bar, the run waits and
// carries on at the same order once the code is given (by the page's own button, or the simulator
// told so), and ships every order once; a code nobody gives ends the run as before; a session the
// site ends in the middle of a chain waits for a new log-in and the chain goes on at the row where
// it stopped. Notices reach the owner through the title and the status bar where there is no tray,
// and closing the window with the schedule on asks whether to go on in the tray.

#include "app/chain_schedule.h"
#include "app/desk_notices.h"
#include "app/handoff_bar.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "fake_shipping_browser.h"
#include "model/order_columns.h"
#include "sim/routes/consign_routes.h"
#include "sim/routes/purchase_routes.h"
#include "sim/sim_server.h"
#include "sim_log_in.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

Q_DECLARE_METATYPE(dropship::JobOutcome)

namespace dropship::test {

using namespace std::chrono_literals;
using Shipment = sim::ConsignSimState::Shipment;

class HandoffWindowTest : public QObject {
    Q_OBJECT

  private:
    // The states outlive the server, whose routes use them.
    sim::ConsignSimState m_consign;
    sim::PurchaseSimState m_purchases;
    sim::SimServer m_server;

    // A window on the simulator, logged in, shipping in the fake browser; no tray unless asked.
    struct Desk {
        enum class Browsers { Fake, Real };
        explicit Desk(HandoffWindowTest& test, bool tray = false, Browsers browsers = Browsers::Fake) {
            QVERIFY(folder.isValid());
            AppConfig config = windowConfig(folder);
            config.endpoints = test.m_server.endpoints();
            config.pacingScale = 0.01; // half a minute takes 300 ms
            config.useTray = tray;
            if (browsers == Browsers::Real) {
                useRealBrowsers(config, folder);
                // The consign page's submission has the time it needs to arrive before the checks.
                config.pacingScale = 0.2;
            }
            app = std::make_unique<Application>(std::move(config));
            logInOverHttp(*app, test.m_server);
            if (browsers == Browsers::Fake)
                useFakeShippingBrowser(*app, test.m_consign, test.m_server.endpoints().consign);
            app->registerMarketplaceJobs();
            window = std::make_unique<MainWindow>(*app);
            window->show();
            if (!waitForLists(*window))
                QFAIL("the window's lists were not read");
        }
        ~Desk() { window.reset(); }
        QTemporaryDir folder;
        std::unique_ptr<Application> app;
        std::unique_ptr<MainWindow> window;
    };

    // Orders first + 1 .. first + count, 16 digits each.
    static std::string orderNumber(long long first, int n) { return std::to_string(first + n); }

    // count sales orders and a purchase to each one's recipient with its waybill number.
    static void fillPairs(MainWindow& window, long long first, int count) {
        for (int n = 1; n <= count; ++n) {
            const std::string mobileEnd = std::to_string(1000 + n);
            const RowId sale = addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 09:00:00"},
                                                       {SalesColumn::Recipient, "张三"}});
            window.sales().setCell(sale, SalesColumn::OrderNumber, orderNumber(first, n));
            window.sales().setCell(sale, SalesColumn::Mobile, "1390000" + mobileEnd);
            const RowId purchase =
                addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 12:00:00"},
                                            {PurchaseColumn::Recipient, "张*"},
                                            {PurchaseColumn::Carrier, "圆通速递"}});
            window.purchases().setCell(purchase, PurchaseColumn::Mobile, "139****" + mobileEnd);
            window.purchases().setCell(purchase, PurchaseColumn::WaybillNumber, "YT" + orderNumber(first, n));
        }
    }
    std::vector<Shipment> shipmentsOf(long long first, int from, int to) const {
        std::vector<Shipment> shipments;
        for (int n = from; n <= to; ++n)
            shipments.push_back({orderNumber(first, n), "YTO", "YT" + orderNumber(first, n), true});
        return shipments;
    }
    // The submissions the simulator received for the orders after first (each test has its own).
    std::vector<Shipment> receivedFor(long long first) const {
        std::vector<Shipment> received;
        for (const Shipment& shipment : m_consign.shipments()) {
            const long long number = std::stoll(shipment.orderNumber);
            if (number > first && number <= first + 100)
                received.push_back(shipment);
        }
        return received;
    }
    static QString barText(MainWindow& window) {
        auto* text = child<QLabel>(*window.handoffBar(), QStringLiteral("handoffText"));
        return text ? text->text() : QString();
    }
    static QString consignAddress(const Desk& desk, const std::string& order) {
        return QString::fromStdString(desk.app->config().endpoints.consign +
                                      "/user/consign.htm?trade_id=" + order);
    }
    static QStringList activityLines(Application& app) {
        QStringList lines;
        for (const CollectingActivity::Line& line : app.activity()->activityLines())
            lines << QString::fromStdString(line.text);
        return lines;
    }

    // Once the login tab shows the verification page, the window as the owner sees it, saved into
    // DROPSHIP_SCREENSHOT_DIR when that is set.
    static void pictureTheBarOverThePage(MainWindow& window) {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto shown = std::make_shared<QString>();
        QElapsedTimer waited;
        waited.start();
        while (!shown->contains(QStringLiteral("提交验证码后")) && waited.elapsed() < 20000) {
            window.loginBrowser()->page()->toPlainText([shown](const QString& text) { *shown = text; });
            QTest::qWait(100);
        }
        QVERIFY2(shown->contains(QStringLiteral("提交验证码后")),
                 qPrintable(window.loginBrowser()->url().toString() + QLatin1Char(' ') + *shown));
        QVERIFY(window.handoffBar()->isVisible());
        QTest::qWait(200); // the page painted
        const QImage image = window.grab().toImage();
        QCOMPARE(image.size(), window.size() * window.devicePixelRatio());
        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        if (!outDir.isEmpty())
            QVERIFY(image.save(QDir(outDir).filePath(QStringLiteral("captcha_handoff.png"))));
    }

  private slots:
    void initTestCase() {
        qRegisterMetaType<JobOutcome>();
        sim::installConsignRoutes(m_server, m_consign);
        sim::installPurchaseRoutes(m_server, m_purchases);
        QVERIFY(m_server.start());
    }

    // A code at the 7th of 20 orders, given half a minute later: the run goes on at the 7th and
    // ships all 20 once. The job looks at the page by itself every few seconds, and at once when
    // the owner presses 已完成验证 (here the only way, its own looks an hour apart).
    void aCodeGivenCarriesTheRunOn_data() {
        QTest::addColumn<bool>("pressDone");
        QTest::addColumn<qlonglong>("first");
        QTest::newRow("looked at by itself") << false << 1593000000010000LL;
        QTest::newRow("已完成验证") << true << 1593000000020000LL;
    }
    void aCodeGivenCarriesTheRunOn() {
        QFETCH(bool, pressDone);
        QFETCH(qlonglong, first);
        Desk desk(*this);
        MainWindow& window = *desk.window;
        if (pressDone)
            window.jobs().setAttendedLimits({HandoffLimits::kUntilAnswered, std::nullopt, 1h, nullptr});
        fillPairs(window, first, 20);
        m_consign.requireCaptcha(orderNumber(first, 7));

        auto* start = child<QPushButton>(window, QStringLiteral("按钮1批量发货2"));
        start->click();
        answerBatchConfirmation(); // a run started by hand asks first
        HandoffBar* bar = window.handoffBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 20000);
        QCOMPARE(barText(window), QStringLiteral("出现验证码：请在下面完成验证，完成后自动继续发货"));
        QVERIFY(child<QPushButton>(*bar, QStringLiteral("已完成验证"))->isVisible());
        QVERIFY(child<QPushButton>(*bar, QStringLiteral("结束发货"))->isVisible());
        // The order's consign page on the login tab, the owner told in the title and the status bar.
        QCOMPARE(child<QTabWidget>(window, QStringLiteral("选择夹1"))->currentIndex(), 0);
        QCOMPARE(window.loginBrowser()->url().toString(), consignAddress(desk, orderNumber(first, 7)));
        QVERIFY2(window.windowTitle().startsWith(QStringLiteral("【请处理】出现验证码：订单 ") +
                                                 QString::fromStdString(orderNumber(first, 7))),
                 qPrintable(window.windowTitle()));
        QVERIFY(child<QLabel>(window, QStringLiteral("deskNoticeLabel"))
                    ->text()
                    .contains(QStringLiteral("出现验证码")));
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 6));
        QVERIFY(!start->isEnabled());

        QTest::qWait(300); // half a minute on the run's pacing
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 6));
        m_consign.clearCaptcha(orderNumber(first, 7));
        if (pressDone)
            child<QPushButton>(*bar, QStringLiteral("已完成验证"))->click();
        answerBox(WindowNotices::informationBoxName(),
                  "发货完成\n发货成功 20 个，失败 0 个，待确认 0 个，发货记录中已发货 0 个，没有匹配 0 个，"
                  "已在别处发货 0 个，交易已关闭 0 个",
                  30000);
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 20));
        for (int row = 0; row < 20; ++row)
            QCOMPARE(fromGbk(window.sales().cell(row, SalesColumn::ShippingResult)), QStringLiteral("发功"));
        QVERIFY(!bar->isVisible());
        QVERIFY2(!window.windowTitle().contains(QStringLiteral("出现验证码")),
                 qPrintable(window.windowTitle()));
        QTRY_VERIFY(start->isEnabled());
    }

    // 结束发货 ends the run as a code did before there was a bar: the reminder, the start button, no
    // "发货完成", the orders after it left for the next run.
    void endShippingEndsTheRunAsBefore() {
        const long long first = 1593000000030000LL;
        Desk desk(*this);
        MainWindow& window = *desk.window;
        fillPairs(window, first, 10);
        m_consign.requireCaptcha(orderNumber(first, 7));
        auto* start = child<QPushButton>(window, QStringLiteral("按钮1批量发货2"));
        start->click();
        answerBatchConfirmation(); // a run started by hand asks first
        QTRY_VERIFY_WITH_TIMEOUT(window.handoffBar()->isVisible(), 20000);
        child<QPushButton>(*window.handoffBar(), QStringLiteral("结束发货"))->click();
        answerBox(WindowNotices::reminderBoxName(), "出现验证码 请右键选手动过发货过一下验证后 再点批量发货");
        QTRY_VERIFY(!window.jobs().isRunning(JobKind::BatchShipping));
        QVERIFY(start->isEnabled());
        QVERIFY(!window.handoffBar()->isVisible());
        QVERIFY(!openBox(WindowNotices::informationBoxName()));
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 6));
        QCOMPARE(fromGbk(window.sales().cell(6, SalesColumn::Scanned)), QString());
        m_consign.clearCaptcha(orderNumber(first, 7));
    }

    // In a chain's run nobody gives the code within the wait: the run ends as before (a captcha, the
    // reminder only in the activity log), and the title tells how the run went, with its counts.
    void aCodeNobodyGivesEndsTheChainAfterTheWait() {
        const long long first = 1593000000040000LL;
        Desk desk(*this);
        MainWindow& window = *desk.window;
        window.jobs().setUnattendedLimits({300ms, 60s, 5000ms, nullptr});
        // First an order whose waybill the checks hold (another carrier's prefix): the notice names it.
        const RowId held = addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 09:00:00"},
                                                   {SalesColumn::Recipient, "李四"},
                                                   {SalesColumn::Mobile, "13900002000"}});
        window.sales().setCell(held, SalesColumn::OrderNumber, orderNumber(first, 50));
        addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 12:00:00"},
                                    {PurchaseColumn::Recipient, "李四"},
                                    {PurchaseColumn::Mobile, "139****2000"},
                                    {PurchaseColumn::WaybillNumber, "SF1234567890123"},
                                    {PurchaseColumn::Carrier, "圆通速递"}});
        fillPairs(window, first, 10);
        m_consign.requireCaptcha(orderNumber(first, 7));
        QSignalSpy finished(&window.chain(), &JobChain::finished);
        QVERIFY(window.chain().start({JobKind::BatchShipping}));
        QTRY_VERIFY_WITH_TIMEOUT(window.handoffBar()->isVisible(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Captcha);
        QVERIFY(!window.handoffBar()->isVisible());
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 6));
        QVERIFY(!openBox(WindowNotices::reminderBoxName()));
        QVERIFY(activityLines(*desk.app).contains(
            QStringLiteral("友情提醒：出现验证码 请右键选手动过发货过一下验证后 再点批量发货")));
        const QString told = window.deskNotices().currentNotice();
        QVERIFY2(told.startsWith(QStringLiteral("自动运行已中止：网站要求验证码")), qPrintable(told));
        QVERIFY2(told.contains(
                     QStringLiteral("发货成功 6 个，失败 0 个，待确认 0 个，等待快递单号 0 个，被拦下 1 个")),
                 qPrintable(told));
        QVERIFY(window.windowTitle().contains(QStringLiteral("自动运行已中止")));
        m_consign.clearCaptcha(orderNumber(first, 7));
    }

    // The site ends the session while the chain queries the purchase details: the login tab comes
    // forward with its bar, and after a new log-in the query goes on at the row whose page was the
    // log-in page; then the batch run ships what the details paired.
    void aSessionEndedDuringTheDetailsQueryResumesAtThatRow() {
        const long long first = 1593000000050000LL;
        Desk desk(*this);
        MainWindow& window = *desk.window;
        window.jobs().setUnattendedLimits({900s, 60s, 5000ms, nullptr});
        for (int n = 1; n <= 5; ++n) {
            const std::string mobileEnd = std::to_string(2000 + n);
            const std::string trade = std::to_string(60 + n);
            const RowId sale = addRow(window.sales(), {{SalesColumn::OrderTime, "2016-01-28 09:00:00"},
                                                       {SalesColumn::Recipient, "李四"}});
            window.sales().setCell(sale, SalesColumn::OrderNumber, orderNumber(first, n));
            window.sales().setCell(sale, SalesColumn::Mobile, "1370000" + mobileEnd);
            const RowId purchase =
                addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2016-01-28 12:00:00"},
                                            {PurchaseColumn::Source, "淘宝"}});
            window.purchases().setCell(purchase, PurchaseColumn::OrderNumber, "50" + trade);
            window.purchases().setCell(purchase, PurchaseColumn::TraceAddress,
                                       m_server.endpoints().logisticsTrace + sim::kTracePath +
                                           "?tId=" + trade + "&userId=77");
            m_purchases.setTracePage(trade, {.address = "浙江省 杭州市 文三路1号",
                                             .postcode = "310000",
                                             .name = "李*",
                                             .mobile = "137****" + mobileEnd,
                                             .mailNo = "YT" + orderNumber(first, n),
                                             .cpName = "圆通速递"});
        }
        m_server.clearRequests();
        m_server.endSessionsAfter(3); // the 4th detail page is the log-in page
        QSignalSpy finished(&window.chain(), &JobChain::finished);
        QVERIFY(window.chain().start({JobKind::PurchaseDetails, JobKind::BatchShipping}));
        QTRY_VERIFY_WITH_TIMEOUT(window.handoffBar()->isVisible(), 20000);
        QCOMPARE(barText(window), QStringLiteral("登录已失效，请重新登录，登录后自动继续"));
        QVERIFY(!child<QPushButton>(*window.handoffBar(), QStringLiteral("已完成验证"))->isVisible());
        QCOMPARE(child<QTabWidget>(window, QStringLiteral("选择夹1"))->currentIndex(), 0);
        QVERIFY(window.windowTitle().contains(QStringLiteral("登录已失效，请重新登录，登录后自动继续")));
        QVERIFY(window.chain().isRunning());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(fromGbk(window.purchases().cell(3, PurchaseColumn::WaybillNumber)), QString());

        logInOverHttp(*desk.app, m_server);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Done);
        QVERIFY(!window.handoffBar()->isVisible());
        QStringList traces;
        for (const sim::Request& request : m_server.requests())
            if (request.path == sim::kTracePath)
                traces << QString::fromStdString(request.queryParam("tId"));
        QCOMPARE(traces, (QStringList{QStringLiteral("61"), QStringLiteral("62"), QStringLiteral("63"),
                                      QStringLiteral("64"), QStringLiteral("64"), QStringLiteral("65")}));
        for (int row = 0; row < 5; ++row)
            QCOMPARE(fromGbk(window.purchases().cell(row, PurchaseColumn::WaybillNumber)),
                     QString::fromStdString("YT" + orderNumber(first, row + 1)));
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 5));
    }

    // The browsers as the program has them: the hidden one meets the code, the login tab shows the
    // order's verification page under the bar (the session carried over), and the owner gives the
    // code with the page's own button there; the run goes on and ships both orders once.
    void theOwnerGivesTheCodeOnTheLoginTab() {
        const long long first = 1593000000060000LL;
        Desk desk(*this, false, Desk::Browsers::Real);
        MainWindow& window = *desk.window;
        fillPairs(window, first, 2);
        m_consign.requireCaptcha(orderNumber(first, 1));
        child<QPushButton>(window, QStringLiteral("按钮1批量发货2"))->click();
        answerBatchConfirmation(); // a run started by hand asks first
        QTRY_VERIFY_WITH_TIMEOUT(window.handoffBar()->isVisible(), 60000);
        pictureTheBarOverThePage(window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(receivedFor(first).empty());
        window.loginBrowser()->page()->runJavaScript(
            QStringLiteral("document.getElementById('captchaDone').click();"));
        answerBox(WindowNotices::informationBoxName(),
                  "发货完成\n发货成功 2 个，失败 0 个，待确认 0 个，发货记录中已发货 0 个，没有匹配 0 个，"
                  "已在别处发货 0 个，交易已关闭 0 个",
                  60000);
        QCOMPARE(receivedFor(first), shipmentsOf(first, 1, 2));
        QVERIFY(!window.handoffBar()->isVisible());
    }

    // With a tray, closing the window while the schedule is on asks first: cancel keeps it, going
    // on in the tray hides it (the tray shows the next run and brings it back), quitting closes it.
    // Without a tray, or with the schedule off, the window closes as ever.
    void closingWithTheScheduleOn() {
        {
            Desk desk(*this, true);
            MainWindow& window = *desk.window;
            QSystemTrayIcon* tray = window.deskNotices().trayIcon();
            QVERIFY(tray);
            child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);
            QVERIFY2(tray->toolTip().contains(QStringLiteral("下次自动运行：")), qPrintable(tray->toolTip()));

            const auto answer = [&](const char* button) {
                window.close();
                QTRY_VERIFY(openBox(QStringLiteral("keepInTrayBox")));
                auto* choice = child<QPushButton>(*openBox(QStringLiteral("keepInTrayBox")),
                                                  QString::fromLatin1(button));
                QVERIFY(choice);
                choice->click();
                QTRY_VERIFY(!openBox(QStringLiteral("keepInTrayBox")));
            };
            answer("cancelClose");
            QVERIFY(window.isVisible());
            answer("keepRunning");
            QVERIFY(window.isHidden());
            QVERIFY(window.schedule().isEnabled());
            QVERIFY(!QFile::exists(desk.folder.filePath(QString::fromUtf8(kSalesListFile))));
            tray->contextMenu()->findChild<QAction*>(QStringLiteral("显示窗口"))->trigger();
            QVERIFY(window.isVisible());
            answer("quitProgram");
            QVERIFY(!window.isVisible());
            QVERIFY(QFile::exists(desk.folder.filePath(QString::fromUtf8(kSalesListFile))));
        }
        for (const bool tray : {false, true}) {
            Desk desk(*this, tray);
            child<QCheckBox>(*desk.window, QStringLiteral("scheduleEnabled"))->setChecked(!tray);
            desk.window->close();
            QVERIFY(!desk.window->isVisible());
            QVERIFY(!openBox(QStringLiteral("keepInTrayBox")));
        }
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::HandoffWindowTest)
#include "handoff_window_test.moc"
