// The job buttons: which button is enabled when, the closing notices, stops that end a job
// promptly and leave nothing changed after them, jobs side by side, and rows deleted under a job.

#include "app/job_controller.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "model/order_columns.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

namespace dropship {

using namespace test;
using namespace std::chrono_literals;

namespace {

// Tests the main window's job controller through its widgets. kJobs maps each JobKind to the
// object names of its start and stop buttons, and the helpers look those buttons up on a
// TestWindow that init rebuilds with four sales rows. Routines reach the window only through
// JobContext calls: cells, notices, clipboard and enableStartButton. The tests check which of
// these effects land, which are dropped after a stop, and when each button is enabled. QTRY_
// macros and settle() give queued work time to reach the window before a state is read, and
// data-driven tests use addJobRows to run once per job.
struct JobButtons {
    JobKind kind;
    // Object name of the job's start button, found with child<QPushButton>.
    const char16_t* start;
    // Object name of the button that stops the job.
    const char16_t* stop;
};

// start() and stop() index this array by the JobKind's integer value, so the entries must follow
// the enum's order.
constexpr JobButtons kJobs[] = {
    {JobKind::PurchaseFetch, u"按钮_取订单", u"按钮停止1"},
    {JobKind::PurchaseDetails, u"按钮_查询详情", u"按钮停止2"},
    {JobKind::SalesFetch, u"按钮_取订单1", u"按钮停止3"},
    {JobKind::AddressQuery, u"按钮_查询详情1", u"按钮停止4"},
    {JobKind::BatchShipping, u"按钮1批量发货2", u"按钮停止发货"},
};

// A job that writes "before" into sales row 0, pauses an hour of job time (3.6 s at the tests'
// pacing) and then tries everything a job does at its end.
JobRoutine pausingJob(std::atomic<bool>& paused) {
    return [&paused](JobContext& job) {
        // Written before paused is set, so a test that sees paused knows "before" is already in
        // row 0.
        job.sales().setCell(job.sales().rowId(0), SalesColumn::Status, "before");
        paused = true;
        job.wait(1h);
        // Everything from here on runs only if the wait ends normally. After a stop the tests
        // expect none of it to show: no message cell, no notice.
        job.sales().setCell(job.sales().rowId(0), SalesColumn::Message, "after");
        job.information("late");
        job.enableStartButton();
    };
}

// One row per job, named after the given button.
void addJobRows(const char16_t* JobButtons::*button) {
    // The "job" column holds the index into kJobs, and the test casts it back to JobKind.
    QTest::addColumn<int>("job");
    for (int job = 0; job < kJobKindCount; ++job)
        QTest::newRow(QString::fromUtf16(kJobs[job].*button).toUtf8().constData()) << job;
}

} // namespace

class JobControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Holds a TestWindow. The tests drive it only through MainWindow members and its child
    // widgets.
    std::unique_ptr<MainWindow> m_window;

    // Looks the button up by object name among the window's children.
    QPushButton* button(const char16_t* name) {
        return child<QPushButton>(*m_window, QString::fromUtf16(name));
    }
    QPushButton* start(JobKind kind) { return button(kJobs[static_cast<int>(kind)].start); }
    // Clicks the start button; a batch run started by hand asks first, and is let go.
    void clickStart(JobKind kind) {
        start(kind)->click();
        if (kind == JobKind::BatchShipping)
            answerBatchConfirmation();
    }
    QPushButton* stop(JobKind kind) { return button(kJobs[static_cast<int>(kind)].stop); }
    // Lets queued work reach the window for a moment, so that what has not happened is seen not
    // to happen.
    void settle() { QTest::qWait(100); }

  private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_window = std::make_unique<TestWindow>(windowConfig(*m_folder));
        // Four sales rows, S1 to S4, at rows 0 to 3. Later tests refer to them by index, and a row
        // a job appends lands at index 4.
        m_window->sales().appendRows({{"1", "", "S1"}, {"2", "", "S2"}, {"3", "", "S3"}, {"4", "", "S4"}});
        m_window->show();
        QCoreApplication::processEvents(); // the rows reach the views
    }
    void cleanup() {
        // Closes any message box still open before the window goes, so no box outlives the window
        // it belongs to.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget))
                widget->close();
        m_window.reset();
    }

    void startWithoutRoutineDoesNothing_data() { addJobRows(&JobButtons::start); }
    // init sets no routines, so every job here has none.
    void startWithoutRoutineDoesNothing() {
        QFETCH(int, job);
        const auto kind = static_cast<JobKind>(job);
        clickStart(kind);
        // A click on a job with no routine leaves its button enabled and starts no thread.
        QVERIFY(start(kind)->isEnabled());
        QCOMPARE(m_window->jobs().liveThreads(), 0);
    }

    void normalEndShowsTheNoticeThenEnablesTheButton() {
        m_window->setJobRoutine(JobKind::PurchaseDetails, [](JobContext& job) {
            // The cell is written before the wait, so it is already visible by the time the notice
            // opens.
            job.sales().setCell(job.sales().rowId(1), SalesColumn::Status, utf8ToGbk("已查"));
            job.wait(600ms);
            job.information(utf8ToGbk("查询完毕！"));
            job.enableStartButton();
        });
        start(JobKind::PurchaseDetails)->click();
        // The button is disabled by the click itself, before the routine has done anything.
        QVERIFY(!start(JobKind::PurchaseDetails)->isEnabled());
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        QMessageBox* box = openBox(WindowNotices::informationBoxName());
        QCOMPARE(box->text(), QStringLiteral("查询完毕！"));
        QCOMPARE(box->windowTitle(), QStringLiteral("信息："));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QVERIFY(QApplication::activeModalWidget() == nullptr); // the window stays usable
        QCOMPARE(fromGbk(m_window->sales().cell(1, SalesColumn::Status)), QStringLiteral("已查"));
        settle();
        // The routine has already called enableStartButton, but the button stays disabled while
        // its notice is open.
        QVERIFY(!start(JobKind::PurchaseDetails)->isEnabled()); // until the notice is closed
        box->button(QMessageBox::Ok)->click();
        // Closing the notice with Ok is what brings the button back.
        QTRY_VERIFY(start(JobKind::PurchaseDetails)->isEnabled());
        QTRY_COMPARE(m_window->jobs().liveThreads(), 0);
    }

    void stopInTheMiddleOfAWait_data() { addJobRows(&JobButtons::stop); }
    void stopInTheMiddleOfAWait() {
        QFETCH(int, job);
        const auto kind = static_cast<JobKind>(job);
        std::atomic<bool> paused = false;
        m_window->setJobRoutine(kind, pausingJob(paused));
        clickStart(kind);
        QVERIFY(!start(kind)->isEnabled());
        QTRY_VERIFY(paused.load());
        QVERIFY(m_window->jobs().isRunning(kind));

        QElapsedTimer sinceStop;
        sinceStop.start();
        // The job is in an hour-long wait. A stop must end it within a second, measured from the
        // click.
        stop(kind)->click();
        // The start button comes back from the click itself, before the thread has ended.
        QVERIFY(start(kind)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->jobs().isRunning(kind), 1000);
        QVERIFY(sinceStop.elapsed() < 1000);
        settle();
        // The write made before the stop remains, and neither the message cell nor the notice from
        // after the wait appears.
        QCOMPARE(m_window->sales().cell(0, SalesColumn::Status), std::string("before"));
        QCOMPARE(m_window->sales().cell(0, SalesColumn::Message), std::string()); // nothing after the stop
        QVERIFY(!openBox(WindowNotices::informationBoxName()));
        QVERIFY(start(kind)->isEnabled());
        QTRY_COMPARE(m_window->jobs().liveThreads(), 0);
    }

    // With nothing running, stop only re-enables the start button and starts or leaves no thread.
    void stopWithNothingRunningOnlyEnablesTheButton() {
        QPushButton* fetch = start(JobKind::SalesFetch);
        fetch->setEnabled(false);
        m_window->jobs().stop(JobKind::SalesFetch);
        QVERIFY(fetch->isEnabled());
        QPushButton* ship = start(JobKind::BatchShipping);
        ship->setEnabled(false);
        m_window->jobs().stop(JobKind::BatchShipping);
        QVERIFY(ship->isEnabled());
        QCOMPARE(m_window->jobs().liveThreads(), 0);
    }

    // A stop button can be pressed only while its job runs: idle, the start button is enabled and
    // the stop button not; running, the other way round; idle again once the run has ended.
    void stopButtonsOnlyWhileTheirJobRuns_data() { addJobRows(&JobButtons::stop); }
    void stopButtonsOnlyWhileTheirJobRuns() {
        QFETCH(int, job);
        const auto kind = static_cast<JobKind>(job);
        QVERIFY(start(kind)->isEnabled());
        QVERIFY(!stop(kind)->isEnabled());
        std::atomic<bool> paused = false;
        m_window->setJobRoutine(kind, pausingJob(paused));
        clickStart(kind);
        QTRY_VERIFY(paused.load());
        QVERIFY(!start(kind)->isEnabled());
        QVERIFY(stop(kind)->isEnabled());
        stop(kind)->click();
        QTRY_VERIFY(!m_window->jobs().isRunning(kind));
        // The stop button is disabled once the run has ended, which may come after the click, so
        // the check waits.
        QTRY_VERIFY(!stop(kind)->isEnabled());
        QVERIFY(start(kind)->isEnabled());

        // A run that ends by itself leaves the job idle too.
        m_window->setJobRoutine(kind, [](JobContext& job) { job.enableStartButton(); });
        clickStart(kind);
        QTRY_VERIFY(!m_window->jobs().isRunning(kind));
        QTRY_VERIFY(!stop(kind)->isEnabled());
        QVERIFY(start(kind)->isEnabled());
    }

    void stopClosesTheOpenNotice() {
        m_window->setJobRoutine(JobKind::AddressQuery, [](JobContext& job) {
            job.information(utf8ToGbk("查询完毕"));
            job.enableStartButton();
        });
        start(JobKind::AddressQuery)->click();
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        // Stopping a job whose notice is open closes that notice and ends the job.
        stop(JobKind::AddressQuery)->click();
        QTRY_VERIFY(!openBox(WindowNotices::informationBoxName()));
        QTRY_VERIFY(!m_window->jobs().isRunning(JobKind::AddressQuery));
        QVERIFY(start(JobKind::AddressQuery)->isEnabled());
    }

    void salesFetchEndsWithAWindowModalReminderAndItsButton() {
        // The routine never calls enableStartButton; answering the reminder is what re-enables the
        // button.
        m_window->setJobRoutine(JobKind::SalesFetch, [](JobContext& job) {
            // Appends a row whose third field is the start time the job was given.
            job.sales().appendRows({{"5", "", job.inputs().startTime}});
            job.reminder(utf8ToGbk("提取完成"));
        });
        const QString startText = child<QLineEdit>(*m_window, QStringLiteral("编辑框开始时间1"))->text();
        start(JobKind::SalesFetch)->click();
        QVERIFY(!start(JobKind::SalesFetch)->isEnabled());
        QTRY_VERIFY(openBox(WindowNotices::reminderBoxName()));
        QMessageBox* box = openBox(WindowNotices::reminderBoxName());
        QCOMPARE(box->windowTitle(), QStringLiteral("友情提醒"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->parentWidget(), m_window.get());
        // The appended row is at index 4, after the four from init. Its column 2 equals the date
        // box's text read before the click.
        QCOMPARE(QString::fromStdString(m_window->sales().cell(4, 2)),
                 startText); // the date box, read at start
        settle();
        // Still disabled while the reminder is open, even after settle().
        QVERIFY(!start(JobKind::SalesFetch)->isEnabled());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(start(JobKind::SalesFetch)->isEnabled());
    }

    void batchShippingEnablesItsButtonBeforeTheLastNotice() {
        // The first notice comes before enableStartButton and the second after it. The button must
        // return between the two boxes.
        m_window->setJobRoutine(JobKind::BatchShipping, [](JobContext& job) {
            job.information(utf8ToGbk("没有匹配订单"));
            job.enableStartButton();
            job.information(utf8ToGbk("发货完成"));
        });
        clickStart(JobKind::BatchShipping);
        QVERIFY(!start(JobKind::BatchShipping)->isEnabled());
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        QCOMPARE(openBox(WindowNotices::informationBoxName())->text(), QStringLiteral("没有匹配订单"));
        openBox(WindowNotices::informationBoxName())->button(QMessageBox::Ok)->click();
        // The first box closed and enableStartButton ran, so the button is back before the second
        // box is checked.
        QTRY_VERIFY(start(JobKind::BatchShipping)->isEnabled());
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        QCOMPARE(openBox(WindowNotices::informationBoxName())->text(), QStringLiteral("发货完成"));
        openBox(WindowNotices::informationBoxName())->button(QMessageBox::Ok)->click();
        QTRY_COMPARE(m_window->jobs().liveThreads(), 0);
    }

    void jobThatStopsItselfShowsNothingMore() {
        // After stopSelf, the cell write and the notice that follow must both be dropped.
        m_window->setJobRoutine(JobKind::BatchShipping, [](JobContext& job) {
            job.enableStartButton();
            job.stopSelf(); // the captcha case, once its reminder is answered
            job.sales().setCell(job.sales().rowId(0), SalesColumn::Scanned, "x");
            job.information(utf8ToGbk("发货完成"));
        });
        clickStart(JobKind::BatchShipping);
        QTRY_VERIFY(!m_window->jobs().isRunning(JobKind::BatchShipping));
        settle();
        QVERIFY(!openBox(WindowNotices::informationBoxName()));
        QCOMPARE(m_window->sales().cell(0, SalesColumn::Scanned), std::string());
    }

    void twoJobsAtOnce() {
        std::atomic<bool> detailsPaused = false;
        m_window->setJobRoutine(JobKind::PurchaseDetails, pausingJob(detailsPaused));
        std::latch release(1);
        m_window->setJobRoutine(JobKind::AddressQuery, [&release](JobContext& job) {
            // Held on the latch so that both jobs are running at once when liveThreads is checked.
            release.wait();
            job.sales().setCell(job.sales().rowId(2), SalesColumn::Recipient, "R");
            job.setClipboardText(utf8ToGbk("收件人"));
            job.information(utf8ToGbk("查询完毕"));
            job.enableStartButton();
        });
        start(JobKind::PurchaseDetails)->click();
        start(JobKind::AddressQuery)->click();
        QTRY_VERIFY(detailsPaused.load());
        QVERIFY(!start(JobKind::PurchaseDetails)->isEnabled());
        QVERIFY(!start(JobKind::AddressQuery)->isEnabled());
        QCOMPARE(m_window->jobs().liveThreads(), 2);

        // Stops only PurchaseDetails. The AddressQuery job is then released and must complete with
        // all its effects.
        stop(JobKind::PurchaseDetails)->click();
        release.count_down();
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        // The released job's cell and clipboard writes land, while the stopped job's "after" never
        // reaches row 0.
        QCOMPARE(m_window->sales().cell(2, SalesColumn::Recipient), std::string("R"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("收件人"));
        // Still disabled until its own notice is answered.
        QVERIFY(!start(JobKind::AddressQuery)->isEnabled());
        openBox(WindowNotices::informationBoxName())->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(start(JobKind::AddressQuery)->isEnabled());
        QTRY_COMPARE(m_window->jobs().liveThreads(), 0);
        QCOMPARE(m_window->sales().cell(0, SalesColumn::Message), std::string());
    }

    // The clipboard write is queued to the window's thread; a stop that is pressed before the
    // window gets to it must cancel it, like every other effect of a stopped job.
    void clipboardWriteQueuedBeforeAStopIsDropped() {
        // A known clipboard value, so any write that got through would show.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        std::atomic<bool> written = false;
        m_window->setJobRoutine(JobKind::SalesFetch, [&written](JobContext& job) {
            job.setClipboardText(utf8ToGbk("申请结果"));
            written = true;
            job.wait(1h);
        });
        start(JobKind::SalesFetch)->click();
        // No events are processed here, so the queued write is still waiting.
        for (int i = 0; i < 500 && !written; ++i)
            std::this_thread::sleep_for(2ms);
        QVERIFY(written.load());
        stop(JobKind::SalesFetch)->click();
        QTRY_VERIFY(!m_window->jobs().isRunning(JobKind::SalesFetch));
        settle();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void restartWhileTheOldThreadWindsDown() {
        std::atomic<int> runs = 0;
        m_window->setJobRoutine(JobKind::PurchaseFetch, [&runs](JobContext& job) {
            const int run = ++runs;
            // Only the first run loops until stopped, then sleeps 300 ms. The second run skips
            // both and appends at once.
            while (!job.stopRequested() && run == 1)
                std::this_thread::sleep_for(5ms);
            if (run == 1)
                std::this_thread::sleep_for(300ms); // a request that cannot be cut short
            // Each run appends a row holding its number. Only "2" may remain, because the first
            // run's append comes after its stop.
            job.purchases().appendRows({{std::to_string(run)}});
        });
        start(JobKind::PurchaseFetch)->click();
        QTRY_COMPARE(runs.load(), 1);
        stop(JobKind::PurchaseFetch)->click();
        QElapsedTimer click;
        click.start();
        start(JobKind::PurchaseFetch)->click();
        // The second start must not block on the first thread, which is still in its 300 ms sleep.
        QVERIFY(click.elapsed() < 100); // the old thread is not waited for
        QTRY_COMPARE(runs.load(), 2);
        QTRY_COMPARE(m_window->jobs().liveThreads(), 0);
        // One row, from the second run: the stopped run's append was dropped.
        QCOMPARE(m_window->purchases().rowCount(), 1);
        QCOMPARE(m_window->purchases().cell(0, 0), std::string("2"));
        // Neither run enabled the button itself; once both have ended the job is idle, with its
        // start button back and nothing for its stop button to stop.
        QTRY_VERIFY(start(JobKind::PurchaseFetch)->isEnabled());
        QVERIFY(!stop(JobKind::PurchaseFetch)->isEnabled());
    }

    // An exception escaping a job ends it visibly: the user is told why and the button comes back,
    // whichever job it was.
    void escapedExceptionIsToldAndTheButtonComesBack_data() { addJobRows(&JobButtons::start); }
    void escapedExceptionIsToldAndTheButtonComesBack() {
        QFETCH(int, job);
        const auto kind = static_cast<JobKind>(job);
        // Every job throws the same error. The notice must carry the "disk gone" text after a
        // fixed prefix.
        m_window->setJobRoutine(kind, [](JobContext&) -> void { throw std::runtime_error("disk gone"); });
        clickStart(kind);
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        QMessageBox* box = openBox(WindowNotices::informationBoxName());
        QVERIFY(box->text().contains(QStringLiteral("disk gone")));
        QVERIFY(box->text().startsWith(QStringLiteral("任务出错")));
        // The box is closed rather than answered with Ok, and the button still comes back.
        box->close();
        QTRY_VERIFY(start(kind)->isEnabled());
        QTRY_COMPARE(m_window->jobs().liveThreads(), 0);
    }

    void rowDeletedUnderARunningJob() {
        std::latch read(1);
        std::latch release(1);
        m_window->setJobRoutine(JobKind::AddressQuery, [&](JobContext& job) {
            // The RowId is taken while S3 is at index 2, and the cell is written through it after
            // the deletion.
            const RowId row = job.sales().rowId(2); // the job reads its input from row "S3"
            read.count_down();
            release.wait();
            job.sales().setCell(row, SalesColumn::Recipient, utf8ToGbk("王五"));
        });
        start(JobKind::AddressQuery)->click();
        read.wait();
        auto* view = child<QTableView>(*m_window, QStringLiteral("超级列表框_卖订单"));
        // Selects S1 at row 0 and deletes it through the sales menu while the job waits on
        // release.
        view->selectRow(0);
        child<QMenu>(*m_window, QStringLiteral("卖家菜单"))
            ->findChild<QAction*>(QStringLiteral("删除此条"))
            ->trigger();
        release.count_down();
        QTRY_VERIFY(!m_window->jobs().isRunning(JobKind::AddressQuery));
        QCOMPARE(m_window->sales().rowCount(), 3);
        // S3 moved to index 1 and carries the job's write. Index 2, now S4, stays empty.
        QCOMPARE(m_window->sales().cell(1, SalesColumn::OrderNumber), std::string("S3"));
        QCOMPARE(fromGbk(m_window->sales().cell(1, SalesColumn::Recipient)), QStringLiteral("王五"));
        QCOMPARE(m_window->sales().cell(2, SalesColumn::Recipient), std::string());
        // The table view also shows the value at the row's new index.
        QTRY_COMPARE(view->model()->index(1, SalesColumn::Recipient).data().toString(),
                     QStringLiteral("王五"));
    }

    void closingTheWindowEndsAJobWaitingOnANotice() {
        std::atomic<bool> returned = false;
        m_window->setJobRoutine(JobKind::PurchaseFetch, [&returned](JobContext& job) {
            // The routine opens a notice and sets returned only once that call comes back.
            job.information(utf8ToGbk("提取单号完毕！"));
            returned = true;
        });
        start(JobKind::PurchaseFetch)->click();
        QTRY_VERIFY(openBox(WindowNotices::informationBoxName()));
        QElapsedTimer closing;
        closing.start();
        // Destroying the window with the notice still open must let the routine return, and must
        // take less than a second.
        m_window.reset();
        QVERIFY(returned.load());
        QVERIFY(closing.elapsed() < 1000);
    }
};

} // namespace dropship

DROPSHIP_WINDOW_TEST_MAIN(dropship::JobControllerTest)
#include "job_controller_test.moc"
