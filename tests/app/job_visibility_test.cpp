// What the window shows of its jobs, end to end against the simulator over loopback: the progress
// texts in the status bar while a fetch runs, "已停止" after a stop, the activity panel and its log
// file, the session in the status bar, and the notice of an expired session instead of the closing
// notice that reads as success.

#include "app/job_controller.h"
#include "app/job_monitor.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "jobs/activity_log_file.h"
#include "jobs/login_check.h"
#include "model/order_columns.h"
#include "sim/routes/sales_routes.h"
#include "sim/sim_server.h"
#include "sim_desk.h"
#include "sim_log_in.h"
#include "web/cookie_store.h"
#include "web/http_client.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <sys/stat.h>

namespace dropship::test {

class JobVisibilityTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> m_folder;           // one per test: the window loads the lists it finds
    std::unique_ptr<sim::SalesSimState> m_stateHolder; // outlives the server, whose routes use it
    std::unique_ptr<sim::SimServer> m_serverHolder;
    sim::SalesSimState& m_state() { return *m_stateHolder; }

    // The desk on this test's simulator, its waits scaled by pacingScale.
    SimDeskSetup setup(double pacingScale, SimDeskSetup::LogIn logIn) {
        return {.logIn = logIn,
                .configure = [pacingScale](AppConfig& config) { config.pacingScale = pacingScale; }};
    }
    static QString labelText(MainWindow& window, const char16_t* name) {
        auto* label = child<QLabel>(window, QString::fromUtf16(name));
        return label ? label->text() : QStringLiteral("(no label)");
    }
    static QString panelText(MainWindow& window) {
        auto* panel = child<QPlainTextEdit>(window, QStringLiteral("活动记录"));
        return panel ? panel->toPlainText() : QString();
    }

    // A sales row whose order the simulator has an address for, so only the session decides
    // what the address query meets.
    void addOrderWithAnAddress(MainWindow& window) {
        m_state().setAddress(
            "1002", sim::SimAddressAnswer{sim::SimAddress{"李四", "上海市1号", "200120", "13900002222", ""},
                                          std::nullopt, false});
        const RowId row = window.sales().appendRow().id;
        window.sales().setCell(row, SalesColumn::OrderNumber, "1002");
    }

  private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_stateHolder = std::make_unique<sim::SalesSimState>();
        m_serverHolder = std::make_unique<sim::SimServer>();
        sim::installSalesRoutes(*m_serverHolder, *m_stateHolder);
        QVERIFY(m_serverHolder->start());
    }
    void cleanup() {
        m_serverHolder.reset();
        m_stateHolder.reset();
    }

    void fetchShowsMovingProgressAndItsActivity() {
        m_state().setPollsBeforeReady(3);
        m_state().setReportRows(
            {{"1001", "", "张三", "浙江省杭州市文三路1号", "", "13800001111", "2026-12-01 10:00:00",
              "商品一"},
             {"1002", "", "李四", "上海市浦东新区1号", "", "13900002222", "2026-12-02 11:00:00", "商品二"}});
        SimDesk desk(*m_folder, *m_serverHolder,
                     setup(0.2, SimDeskSetup::LogIn::OverHttp)); // polls of 400 ms
        MainWindow& window = desk.window();

        child<QPushButton>(window, QStringLiteral("按钮_取订单1"))->click();
        QSet<QString> seen;
        for (int i = 0; i < 1000 && !openBox(WindowNotices::reminderBoxName()); ++i) {
            window.jobMonitor().refresh();
            seen.insert(labelText(window, u"任务进度"));
            QTest::qWait(5);
        }
        QVERIFY(
            seen.contains(QStringLiteral("提取卖家订单：等待订单报表：第 1 次查看（共 10 次），等待 2 秒")));
        QVERIFY(
            seen.contains(QStringLiteral("提取卖家订单：等待订单报表：第 3 次查看（共 10 次），等待 2 秒")));
        answerBox(WindowNotices::reminderBoxName(), "提取完成：新增 2 行，更新 0 行，未变 0 行");
        QTRY_COMPARE(labelText(window, u"任务进度"), QStringLiteral("提取卖家订单：已完成"));
        QCOMPARE(window.sales().rowCount(), 2);

        // The panel is there to be opened, and holds the run from its start to its summary.
        auto* show = child<QAction>(window, QStringLiteral("显示活动记录"));
        QVERIFY(show);
        show->trigger();
        QVERIFY(child<QPlainTextEdit>(window, QStringLiteral("活动记录"))->isVisible());
        QTRY_VERIFY(
            panelText(window).contains(QStringLiteral("结束（完成）：新增 2 行，填写 0 行，失败 0 个")));
        const QStringList lines = panelText(window).split(QLatin1Char('\n'));
        QVERIFY(lines.first().endsWith(QStringLiteral("[提取卖家订单] 开始")));
        QVERIFY(panelText(window).contains(QStringLiteral("[提取卖家订单] 订单报表已下载")));

        // The same lines in the day's log file, which only its owner may read.
        const auto logFile =
            activityLogPath(m_folder->path().toStdString(), std::chrono::system_clock::now());
        const QString logged = QString::fromUtf8(fileBytes(logFile));
        QVERIFY(logged.contains(QStringLiteral("[提取卖家订单] 结束（完成）：新增 2 行")));
        struct stat info {};
        QCOMPARE(::stat(logFile.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    void aStopIsShownAsStopped() {
        m_state().setPollsBeforeReady(10);
        m_state().setReportRows({{"1001", "", "张三", "地址", "", "138", "2026-12-01 10:00:00", "商品一"}});
        SimDesk desk(*m_folder, *m_serverHolder, setup(0.2, SimDeskSetup::LogIn::OverHttp));
        MainWindow& window = desk.window();
        auto* fetch = child<QPushButton>(window, QStringLiteral("按钮_取订单1"));
        fetch->click();
        QTRY_VERIFY(labelText(window, u"任务进度").contains(QStringLiteral("第 2 次查看")));
        child<QPushButton>(window, QStringLiteral("按钮停止3"))->click();
        QCOMPARE(labelText(window, u"任务进度"), QStringLiteral("提取卖家订单：已停止"));
        QTRY_VERIFY(!window.jobs().isRunning(JobKind::SalesFetch));
        QVERIFY(fetch->isEnabled());
        window.jobMonitor().refresh();
        QCOMPARE(labelText(window, u"任务进度"), QStringLiteral("提取卖家订单：已停止"));
        QTRY_VERIFY(panelText(window).contains(QStringLiteral("[提取卖家订单] 结束（已停止）：新增 0 行")));
        QCOMPARE(window.sales().rowCount(), 0);
        QVERIFY(!openBox(WindowNotices::reminderBoxName()));
    }

    // Without a session the address query gets the log-in page: the user is told, the row stays.
    void anExpiredSessionIsToldAndLeavesTheRows() {
        SimDesk desk(*m_folder, *m_serverHolder, setup(0.001, SimDeskSetup::LogIn::None));
        Application& app = desk.app();
        MainWindow& window = desk.window();
        addOrderWithAnAddress(window);
        const std::vector<std::string> before = window.sales().rowCells(0);
        QTRY_COMPARE(labelText(window, u"登录状态"), QStringLiteral("未登录"));

        child<QPushButton>(window, QStringLiteral("按钮_查询详情1"))->click();
        answerBox(WindowNotices::informationBoxName(), gbkToUtf8(sessionEndedNotice()).c_str());
        // Never logged in: that is what the user is told, not that a session ended.
        QTRY_COMPARE(labelText(window, u"任务进度"), QStringLiteral("查询地址：未登录，请先在登录页登录"));
        QCOMPARE(window.sales().rowCells(0), before);
        QVERIFY(!openBox(WindowNotices::informationBoxName()));

        logInOverHttp(app, *m_serverHolder);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window, u"登录状态"), QStringLiteral("已登录：seller"), 5000);
        QCOMPARE(labelText(window, u"任务进度"), QString()); // no longer so once logged in
    }

    // A site that ends a session itself leaves the browser's cookies, the account cookie too: the
    // status bar must not go on saying the session is there once a job has met the log-in page,
    // and says so again after a new log-in.
    void aSessionEndedByTheSiteIsNotShownAsPresent() {
        SimDesk desk(*m_folder, *m_serverHolder, setup(0.001, SimDeskSetup::LogIn::None));
        Application& app = desk.app();
        MainWindow& window = desk.window();
        addOrderWithAnAddress(window);
        logInOverHttp(app, *m_serverHolder);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window, u"登录状态"), QStringLiteral("已登录：seller"), 5000);

        m_serverHolder->endAllSessions();
        child<QPushButton>(window, QStringLiteral("按钮_查询详情1"))->click();
        answerBox(WindowNotices::informationBoxName(), gbkToUtf8(sessionEndedNotice()).c_str());
        QTRY_VERIFY(!window.jobs().anyRunning());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window, u"登录状态"), QStringLiteral("登录已失效：seller"), 5000);
        QCOMPARE(labelText(window, u"任务进度"), QStringLiteral("查询地址：登录已失效，请重新登录"));

        logInOverHttp(app, *m_serverHolder); // a new session cookie
        QTRY_COMPARE_WITH_TIMEOUT(labelText(window, u"登录状态"), QStringLiteral("已登录：seller"), 5000);
        // The job's word on the ended session goes with it.
        QCOMPARE(labelText(window, u"任务进度"), QString());
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::JobVisibilityTest)
#include "job_visibility_test.moc"
