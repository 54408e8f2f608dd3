// Before a batch run started by hand, the window says what the run will submit, with the counts of
// the match preview; 取消 submits nothing, 预览匹配 shows the preview, whose line of a carrier the
// table lacks opens the carrier table with that carrier filled in; once added, the next run ships
// with the added carrier's code.

#include "app/carrier_window.h"
#include "app/job_controller.h"
#include "app/preview_window.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "fake_shipping_browser.h"
#include "model/order_columns.h"
#include "shipping/carrier_file.h"
#include "shipping/match_preview.h"
#include "sim/routes/consign_routes.h"
#include "sim/sim_server.h"
#include "sim_log_in.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

namespace dropship::test {

using Shipment = sim::ConsignSimState::Shipment;

class BatchConfirmationTest : public QObject {
    Q_OBJECT

    sim::ConsignSimState m_consign; // outlives the server, whose routes use it
    sim::SimServer m_server;

    // One sale that ships plainly, one with a risky waybill, one held, one whose carrier the table
    // lacks, one without a purchase.
    static void fillLists(MainWindow& window) {
        const struct {
            const char* order;
            const char* name;
            const char* mobile;
            const char* masked;
            const char* waybill;
            const char* carrier;
        } pairs[] = {
            {"1001", "张三", "13800001111", "138****1111", "YT1234567890123", "圆通速递"},
            {"1002", "李四", "13900002222", "139****2222", "12345678901", "顺丰速运"},
            {"1003", "王五", "13700003333", "137****3333", "SF1234567890123", "圆通速递"},
            {"1004", "赵六", "13600006666", "136****6666", "JT1234567890123", "极兔速递"},
        };
        for (const auto& pair : pairs) {
            addRow(window.sales(), {{SalesColumn::OrderTime, "2024-05-01 10:00:00"},
                                    {SalesColumn::OrderNumber, pair.order},
                                    {SalesColumn::Recipient, pair.name},
                                    {SalesColumn::Mobile, pair.mobile}});
            addRow(window.purchases(), {{PurchaseColumn::OrderTime, "2024-05-02 10:00:00"},
                                        {PurchaseColumn::Recipient, pair.name},
                                        {PurchaseColumn::Mobile, pair.masked},
                                        {PurchaseColumn::WaybillNumber, pair.waybill},
                                        {PurchaseColumn::Carrier, pair.carrier}});
        }
        addRow(window.sales(), {{SalesColumn::OrderTime, "2024-05-01 10:00:00"},
                                {SalesColumn::OrderNumber, "1005"},
                                {SalesColumn::Recipient, "孙七"},
                                {SalesColumn::Mobile, "13500005555"}});
    }

    static QString cell(const QTableView& table, int row, int column) {
        return table.model()->index(row, column).data().toString();
    }
    static int lineOf(const QTableView& table, const QString& order) {
        for (int row = 0; row < table.model()->rowCount(); ++row)
            if (cell(table, row, 0) == order)
                return row;
        return -1;
    }

    static bool logged(MainWindow& window, std::string_view line) {
        for (const CollectingActivity::Line& each : window.app().activity()->activityLines())
            if (each.text == line)
                return true;
        return false;
    }

  private slots:
    void initTestCase() {
        sim::installConsignRoutes(m_server, m_consign);
        QVERIFY(m_server.start());
    }

    void theConfirmationCountsWhatThePreviewShows() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        AppConfig config = windowConfig(folder);
        config.endpoints = m_server.endpoints();
        Application app(std::move(config));
        logInOverHttp(app, m_server);
        useFakeShippingBrowser(app, m_consign, m_server.endpoints().consign);
        app.registerMarketplaceJobs();
        MainWindow window(app);
        window.show();
        QVERIFY(waitForLists(window));
        fillLists(window);
        const auto salesBefore = window.sales().snapshot();
        const auto purchasesBefore = window.purchases().snapshot();
        auto* start = child<QPushButton>(window, QStringLiteral("按钮1批量发货2"));

        // 取消: nothing is started, nothing submitted, nothing written.
        QString asked;
        start->click();
        // Counted off the window's thread: the box comes once the counts are there, not from the click;
        // meanwhile the button is disabled, with a wait cursor, and the status bar says why.
        QVERIFY(!openBox(MainWindow::batchConfirmationName()));
        QVERIFY(!start->isEnabled());
        QCOMPARE(start->cursor().shape(), Qt::WaitCursor);
        QCOMPARE(window.statusBar()->currentMessage(), MainWindow::batchCountingText());
        answerBatchConfirmation(QStringLiteral("取消"), &asked);
        QCOMPARE(asked, QStringLiteral("将提交 3 单（其中 1 单有风险，1 单被拦下）"));
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
        QCOMPARE(start->cursor().shape(), Qt::ArrowCursor);
        // The owner's answer is in the day's log with the counts it answered.
        QVERIFY(logged(window, "批量发货确认：取消；将提交 3 单（其中 1 单有风险，1 单被拦下）"));
        QTest::qWait(300);
        QVERIFY(!window.jobs().isRunning(JobKind::BatchShipping));
        QVERIFY(start->isEnabled());
        QVERIFY(m_consign.shipments().empty());
        QCOMPARE(window.sales().snapshot(), salesBefore);
        QCOMPARE(window.purchases().snapshot(), purchasesBefore);

        // 预览匹配: the preview, with the same counts, and each line's reason.
        start->click();
        answerBatchConfirmation(QStringLiteral("预览匹配"));
        auto* preview = window.findChild<PreviewWindow*>(QStringLiteral("匹配预览窗口"));
        QVERIFY(preview && preview->isVisible());
        // Worked out on a thread of its own: the counts show once the lines are there.
        QTRY_VERIFY(preview->isSettled());
        QCOMPARE(preview->summary()->text(), asked);
        QVERIFY(!window.jobs().isRunning(JobKind::BatchShipping));
        QTableView& table = *preview->table();
        QCOMPARE(cell(table, lineOf(table, QStringLiteral("1002")), kPreviewRiskColumn),
                 QStringLiteral("快递单号不像该快递公司的单号"));
        QCOMPARE(cell(table, lineOf(table, QStringLiteral("1003")), kPreviewResultColumn),
                 QStringLiteral("被拦下：快递单号的开头与快递公司不符"));
        QCOMPARE(cell(table, lineOf(table, QStringLiteral("1003")), kPreviewHoldColumn),
                 QStringLiteral("快递单号的开头与快递公司不符"));
        const int unknown = lineOf(table, QStringLiteral("1004"));
        QCOMPARE(cell(table, unknown, kPreviewResultColumn), QStringLiteral("快递公司不在表中：极兔速递"));

        // The carrier the table lacks, added from its line.
        auto* add = child<QPushButton>(*preview, QStringLiteral("加入快递公司表"));
        table.setCurrentIndex(table.model()->index(lineOf(table, QStringLiteral("1001")), 0));
        QVERIFY(!add->isEnabled());
        table.setCurrentIndex(table.model()->index(unknown, 0));
        QVERIFY(add->isEnabled());
        add->click();
        auto* carriers = window.findChild<CarrierWindow*>(QStringLiteral("快递公司表窗口"));
        QVERIFY(carriers && carriers->isVisible());
        QCOMPARE(carriers->name()->text(), QStringLiteral("极兔速递"));
        carriers->code()->setText(QStringLiteral("JTSD"));
        child<QPushButton>(*carriers, QStringLiteral("添加规则"))->click();
        QVERIFY(carriers->text()->toPlainText().endsWith(QStringLiteral("极兔速递 |  | JTSD\n")));
        child<QPushButton>(*carriers, QStringLiteral("保存"))->click();
        QCOMPARE(carriers->status()->text(), QStringLiteral("已保存：1 条规则"));
        const std::string file = fileBytes(listPath(folder, kCarrierFile)).toStdString();
        QVERIFY(file.find("极兔速递 |  | JTSD\n") != std::string::npos);
        // A line that is no rule is named while it is typed.
        carriers->text()->appendPlainText(QStringLiteral("京东快递 JD"));
        QVERIFY2(
            carriers->problems()->text().startsWith(QStringLiteral("第 ")) &&
                carriers->problems()->text().contains(QStringLiteral("行：应是“名称 | 前缀 | 代码”三段")),
            qPrintable(carriers->problems()->text()));
        carriers->close();
        preview->close();

        // 开始发货: the run ships what the confirmation counted, the added carrier with its code.
        start->click();
        answerBatchConfirmation(QStringLiteral("开始发货"), &asked);
        QCOMPARE(asked, QStringLiteral("将提交 4 单（其中 1 单有风险，1 单被拦下）"));
        QVERIFY(logged(window, "批量发货确认：开始发货；将提交 4 单（其中 1 单有风险，1 单被拦下）"));
        answerBox(WindowNotices::informationBoxName(),
                  "发货完成\n发货成功 3 个，失败 0 个，待确认 0 个，发货记录中已发货 0 个，没有匹配 1 个，"
                  "已在别处发货 0 个，交易已关闭 0 个，被拦下 1 个",
                  20000);
        QCOMPARE(m_consign.shipments(), (std::vector<Shipment>{{"1001", "YTO", "YT1234567890123", true},
                                                               {"1002", "SF", "12345678901", true},
                                                               {"1004", "JTSD", "JT1234567890123", true}}));
        QCOMPARE(fromGbk(window.sales().cell(2, SalesColumn::ShippingResult)),
                 QStringLiteral("快递单号的开头与快递公司不符"));
        QCOMPARE(fromGbk(window.sales().cell(3, SalesColumn::Carrier)), QStringLiteral("极兔速递"));
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::BatchConfirmationTest)
#include "batch_confirmation_test.moc"
