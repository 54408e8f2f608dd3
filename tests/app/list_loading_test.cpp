// The window's start with its lists read in the background: the window shows and paints first, the
// rows come in after; until then the commands that read or change the lists wait, the schedule and
// an unattended run wait, and leaving the program writes nothing over the files not yet read.

#include "app/chain_schedule.h"
#include "app/job_chain.h"
#include "app/preferences.h"
#include "app/run_options.h"
#include "app/unattended_run.h"
#include "app_test_support.h"
#include "listmodel/order_table_model.h"
#include "model/list_backup.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "web/cookie_ops.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace dropship::test {

using namespace std::chrono_literals;

namespace {

const std::string kSep = "\xA1\xFB\xA1\xFA";

// Holds the window's read of its list files until the test releases it, or until the window asks
// the read to stop.
class ReadGate {
  public:
    void hold(std::stop_token stop) {
        m_reached = true;
        std::unique_lock lock(m_mutex);
        if (!m_released.wait(lock, stop, [this] { return m_open; }))
            m_stopSeen = true;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
    bool reached() const { return m_reached; }
    bool stopSeen() const { return m_stopSeen; }
    std::function<void(std::stop_token)> hook() {
        return [this](std::stop_token stop) { hold(stop); };
    }

  private:
    std::mutex m_mutex;
    std::condition_variable_any m_released;
    bool m_open = false; // guarded by m_mutex
    std::atomic<bool> m_reached{false};
    std::atomic<bool> m_stopSeen{false};
};

// Counts the window's own paint events.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class ListLoadingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClockedPlace> m_place;

    std::filesystem::path file(const char* name) const { return listPath(m_place->folder, name); }

    // Two purchase rows and three sales rows, as a save writes them.
    void writeListFiles() {
        std::string purchases;
        for (const char* number : {"P1", "P2"})
            purchases += "1" + kSep + number + kSep + "\r\n";
        std::string sales;
        for (const char* number : {"S1", "S2", "S3"})
            sales += "1" + kSep + number + kSep + "\r\n";
        writeFile(file(kPurchaseListFile), purchases);
        writeFile(file(kSalesListFile), sales);
    }

  private slots:
    void init() {
        m_place = std::make_unique<ClockedPlace>();
        QVERIFY(m_place->folder.isValid());
    }

    // Held before the read: the window is shown and painted with empty lists, says that it reads
    // them, and does not call them empty; once released, the rows are there and the words go.
    void theWindowPaintsBeforeItsListsAreIn() {
        writeListFiles();
        ReadGate gate;
        AppConfig config = m_place->config();
        config.beforeListsRead = gate.hook();
        TestWindow window(std::move(config), ListsAtHandover::AsStarted);
        PaintCounter painted(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(painted.paints > 0);
        QTRY_VERIFY(gate.reached());

        QVERIFY(!window.listsAreLoaded());
        QCOMPARE(window.purchases().rowCount(), 0);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("正在读取列表…"));
        QCOMPARE(child<QLabel>(window, QStringLiteral("买家订单行数"))->text(),
                 QStringLiteral("买家订单 读取中"));
        QCOMPARE(child<QLabel>(window, QStringLiteral("卖家订单行数"))->text(),
                 QStringLiteral("卖家订单 读取中"));

        gate.release();
        QVERIFY(waitForLists(window));
        QCOMPARE(window.purchases().rowCount(), 2);
        QCOMPARE(window.sales().rowCount(), 3);
        QCOMPARE(window.salesModel().rowCount(), 3);
        QCOMPARE(window.sales().cell(2, 1), std::string("S3"));
        QCOMPARE(window.statusBar()->currentMessage(), QString());
        QCOMPARE(child<QLabel>(window, QStringLiteral("买家订单行数"))->text(),
                 QStringLiteral("买家订单 2 行"));
        QCOMPARE(child<QLabel>(window, QStringLiteral("卖家订单行数"))->text(),
                 QStringLiteral("卖家订单 3 行"));
    }

    // Shown at once after its start, as the program does: the rows are put in only after the window
    // painted, however fast the read was.
    void theRowsComeInAfterTheFirstPaint() {
        writeListFiles();
        TestWindow window(m_place->config(), ListsAtHandover::AsStarted);
        PaintCounter painted(window);
        int paintsWhenLoaded = -1;
        connect(&window, &MainWindow::listsLoaded, this, [&] { paintsWhenLoaded = painted.paints; });
        window.show();
        QVERIFY(waitForLists(window));
        QVERIFY2(paintsWhenLoaded > 0, qPrintable(QString::number(paintsWhenLoaded)));
        QCOMPARE(window.sales().rowCount(), 3);
    }

    // While the lists are read, no command that reads or changes them can be started, and a run of
    // the schedule that falls due waits; once they are in, the buttons work and the waiting run
    // starts.
    void commandsWaitForTheLists() {
        writeListFiles();
        {
            Preferences preferences(m_place->folder.filePath(QStringLiteral("window.ini")));
            preferences.write(QStringLiteral("schedule/enabled"), true);
            preferences.write(QStringLiteral("schedule/minutes"), 1);
        }
        ReadGate gate;
        AppConfig config = m_place->config();
        config.beforeListsRead = gate.hook();
        TestWindow window(std::move(config), ListsAtHandover::AsStarted);
        std::vector<JobKind> ran;
        std::mutex mutex;
        setRecordingRoutines(window, ran, mutex);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(gate.reached());

        const QStringList commands = {
            QStringLiteral("按钮_取订单1"),   QStringLiteral("按钮_查询详情1"),
            QStringLiteral("按钮1批量发货2"), QStringLiteral("按钮预览匹配"),
            QStringLiteral("导入"),           QStringLiteral("按钮2清空订单"),
            QStringLiteral("按钮1"),          QStringLiteral("按钮1导出到EXCEL"),
            QStringLiteral("按钮_取订单"),    QStringLiteral("按钮发货记录"),
        };
        for (const QString& name : commands) {
            auto* button = child<QPushButton>(window, name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(!button->isEnabled(), qPrintable(name));
        }
        QVERIFY(!child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->isEnabled());
        QTest::mouseClick(child<QPushButton>(window, QStringLiteral("按钮_取订单1")), Qt::LeftButton);
        m_place->clock.advance(2min);
        window.schedule().check();
        QCoreApplication::processEvents();
        QVERIFY(!window.chain().isRunning());
        {
            std::lock_guard lock(mutex);
            QVERIFY(ran.empty());
        }
        QVERIFY(window.schedule().isEnabled()); // the run waits; it is not dropped

        gate.release();
        QVERIFY(waitForLists(window));
        for (const QString& name : commands)
            QVERIFY2(child<QPushButton>(window, name)->isEnabled(), qPrintable(name));
        window.schedule().check();
        QTRY_VERIFY([&] {
            std::lock_guard lock(mutex);
            return !ran.empty() && ran.front() == JobKind::SalesFetch;
        }());
        QTRY_VERIFY(!window.chain().isRunning());
    }

    // Closing or tearing down the window while its lists are read: the read stops at once and no
    // list file is written, moved or backed up, so the owner's rows are all there at the next start.
    void leavingWhileTheListsAreReadWritesNothing_data() {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("window closed") << true;
        QTest::newRow("window torn down") << false;
    }
    void leavingWhileTheListsAreReadWritesNothing() {
        QFETCH(bool, closeFirst);
        writeListFiles();
        const QByteArray purchasesBefore = fileBytes(file(kPurchaseListFile));
        const QByteArray salesBefore = fileBytes(file(kSalesListFile));
        const auto backups = std::filesystem::path(m_place->folder.path().toStdString()) / kBackupFolder;
        ReadGate gate;
        AppConfig config = m_place->config();
        config.beforeListsRead = gate.hook();
        auto window = std::make_unique<TestWindow>(std::move(config), ListsAtHandover::AsStarted);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(gate.reached());

        if (closeFirst) {
            QVERIFY(window->close());
            QVERIFY(gate.stopSeen()); // the close waited for the read to stop
            QCoreApplication::processEvents();
            QVERIFY(!window->listsAreLoaded());
            QCOMPARE(window->sales().rowCount(), 0);
        }
        window.reset();
        QVERIFY(gate.stopSeen());
        QCOMPARE(fileBytes(file(kPurchaseListFile)), purchasesBefore);
        QCOMPARE(fileBytes(file(kSalesListFile)), salesBefore);
        QVERIFY(!std::filesystem::exists(backups));

        // The next start has every row.
        TestWindow next(m_place->config());
        QCOMPARE(next.purchases().rowCount(), 2);
        QCOMPARE(next.sales().rowCount(), 3);
    }

    // The rows reach the window's lists as a load of the same files gives them, odd ones included
    // (a lone "←", a line break kept as the file has it, text past the last column, a NUL, an empty
    // line), and the close writes the same bytes a save of that load writes.
    void theRowsInAreTheFilesRows() {
        const std::string lone = "\xA1\xFB";
        std::string sales = "1" + kSep + "a" + lone + "b" + kSep + "\r\n";
        sales += "2" + kSep + std::string("x\0y", 3) + kSep + "\r\n";
        sales += "\r\n";
        std::string wide;
        for (int column = 0; column < 20; ++column)
            wide += std::to_string(column) + kSep;
        sales += wide + "\r\n";
        writeFile(file(kSalesListFile), sales);
        writeFile(file(kPurchaseListFile), "1" + kSep + "P1\rP2" + kSep + "\r\n");
        OrderList expectedSales(SalesColumn::Count);
        OrderList expectedPurchases(PurchaseColumn::Count);
        loadList(expectedSales, file(kSalesListFile));
        loadList(expectedPurchases, file(kPurchaseListFile));
        const std::filesystem::path expectedFolder =
            std::filesystem::path(m_place->folder.path().toStdString()) / "expected";
        std::filesystem::create_directories(expectedFolder);
        QVERIFY(saveList(expectedSales, expectedFolder / kSalesListFile).ok);
        QVERIFY(saveList(expectedPurchases, expectedFolder / kPurchaseListFile).ok);

        {
            TestWindow window(m_place->config());
            QCOMPARE(window.sales().snapshot(), expectedSales.snapshot());
            QCOMPARE(window.purchases().snapshot(), expectedPurchases.snapshot());
            for (QMessageBox* box : window.findChildren<QMessageBox*>())
                box->close(); // the repair notice
            QVERIFY(window.close());
        }
        QCOMPARE(fileBytes(file(kSalesListFile)), fileBytes(expectedFolder / kSalesListFile));
        QCOMPARE(fileBytes(file(kPurchaseListFile)), fileBytes(expectedFolder / kPurchaseListFile));
    }

    // An unattended run asked for at the start waits for the lists: its first step sees the rows of
    // the files.
    void anUnattendedRunBeginsOnceTheListsAreIn() {
        writeListFiles();
        ReadGate gate;
        AppConfig config = m_place->config();
        config.beforeListsRead = gate.hook();
        TestWindow window(std::move(config), ListsAtHandover::AsStarted);
        std::atomic<int> salesRowsSeen{-1};
        window.setJobRoutine(JobKind::SalesFetch, [&window, &salesRowsSeen](JobContext& job) {
            salesRowsSeen = window.sales().rowCount();
            job.enableStartButton();
        });
        QVERIFY(setCookie(window.app().cookies(), window.config().endpoints.cookieDomain, "_nk_", "demo"));
        RunOptions options;
        options.runChain = true;
        options.steps = {JobKind::SalesFetch};
        UnattendedRun run(window.app(), window, options);
        QSignalSpy ended(&run, &UnattendedRun::ended);
        run.begin();
        QTRY_VERIFY(gate.reached());
        QCoreApplication::processEvents();
        QVERIFY(!window.chain().isRunning());
        QCOMPARE(salesRowsSeen.load(), -1);
        QCOMPARE(ended.count(), 0);

        gate.release();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.front().front().value<RunExitCode>(), RunExitCode::Done);
        QCOMPARE(salesRowsSeen.load(), 3);
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::ListLoadingTest)
#include "list_loading_test.moc"
