// The chain of jobs over the window's real job controller: steps in chain order, each started
// unattended (no box waits for the user), lists saved after each, and the chain ended by the first
// step that does not end normally.

#include "app/job_chain.h"
#include "app/window_notices.h"
#include "app_test_support.h"

#include <QSignalSpy>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

// Tests JobChain running steps through the window's job controller. Each test installs a routine
// per JobKind on a fresh TestWindow, builds a JobChain with a save callback, starts it with a list
// of steps and waits on its finished signal. That signal's two arguments are the outcome the chain
// ended with and the step it reports. Routines record their names in m_ran under m_mutex, because
// they may run off the test thread while the test reads them through ran(). The metatype
// declarations let QSignalSpy arguments be read back with value<JobOutcome>() and
// value<JobKind>().
Q_DECLARE_METATYPE(dropship::JobKind)
Q_DECLARE_METATYPE(dropship::JobOutcome)

namespace dropship::test {

// Each test gets a new window and temporary folder from init, so routines and counters never carry
// over between tests.
class JobChainTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Holds the window whose job controller every JobChain here drives; cleanup destroys it before
    // the next init builds another.
    std::unique_ptr<TestWindow> m_window;
    std::vector<std::string> m_ran; // guarded by m_mutex
    std::mutex m_mutex;
    // Counts calls of the save callback. init resets it, and tests compare it with the number of
    // steps that ran.
    int m_saves = 0;

    // A routine that notes its step, shows its closing notice and ends with the given outcome.
    JobRoutine step(const char* name, JobOutcome outcome = JobOutcome::Done) {
        // name is a string literal, so the captured pointer stays valid for as long as the routine
        // does.
        return [this, name, outcome](JobContext& job) {
            {
                std::lock_guard lock(m_mutex);
                m_ran.push_back(name);
            }
            // Every step ends with this same notice. allStepsRunInOrderWithoutWaitingForTheUser
            // counts it as a log line, one per step.
            job.information(utf8ToGbk("完毕"));
            // Stopped is produced by stopSelf alone. Other non-Done outcomes are set explicitly,
            // and Captcha is also stopped. Done takes neither branch and ends only through
            // enableStartButton.
            if (outcome == JobOutcome::Stopped) {
                job.stopSelf();
            } else if (outcome != JobOutcome::Done) {
                job.setOutcome(outcome);
                if (outcome == JobOutcome::Captcha)
                    job.stopSelf();
            }
            // Called even after stopSelf, so the chain must decide by outcome rather than by
            // whether the button came back.
            job.enableStartButton();
        };
    }

    // Installs a normal, recording step for every kind. Tests then replace only the step they want
    // to behave differently.
    void setAllSteps() {
        m_window->setJobRoutine(JobKind::SalesFetch, step("sales-fetch"));
        m_window->setJobRoutine(JobKind::AddressQuery, step("address-query"));
        m_window->setJobRoutine(JobKind::PurchaseFetch, step("purchase-fetch"));
        m_window->setJobRoutine(JobKind::PurchaseDetails, step("purchase-details"));
        m_window->setJobRoutine(JobKind::BatchShipping, step("batch-ship"));
    }

    // Returns a copy taken under the lock, so the comparison sees a fixed snapshot even if a step
    // is still appending.
    std::vector<std::string> ran() {
        std::lock_guard lock(m_mutex);
        return m_ran;
    }

  private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_window = std::make_unique<TestWindow>(windowConfig(*m_folder));
        // The vector is cleared even though a new window was built, because the routines capture
        // this test object, which outlives every window.
        m_ran.clear();
        m_saves = 0;
        setAllSteps();
    }
    void cleanup() { m_window.reset(); }

    // The rows check that parsing sorts names into chain order and drops duplicates. They also
    // check that any unknown name, empty text or empty item rejects the whole text.
    void stepNamesParseInChainOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // names joined by "," or "invalid"
        QTest::newRow("all, given backwards")
            << "batch-ship,purchase-details,purchase-fetch,address-query,sales-fetch"
            << "sales-fetch,address-query,purchase-fetch,purchase-details,batch-ship";
        QTest::newRow("one") << "purchase-fetch"
                             << "purchase-fetch";
        QTest::newRow("duplicate") << "batch-ship,sales-fetch,batch-ship"
                                   << "sales-fetch,batch-ship";
        QTest::newRow("unknown") << "sales-fetch,ship"
                                 << "invalid";
        QTest::newRow("empty") << ""
                               << "invalid";
        QTest::newRow("trailing comma") << "sales-fetch,"
                                        << "invalid";
    }
    // Example: "batch-ship,sales-fetch,batch-ship" parses to {SalesFetch, BatchShipping}, which
    // prints as "sales-fetch,batch-ship".
    void stepNamesParseInChainOrder() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto steps = parseChainSteps(text.toStdString());
        QStringList names;
        // A failed parse tests false here and is compared as "invalid".
        if (steps)
            for (JobKind kind : *steps)
                names << QString::fromLatin1(chainStepName(kind));
        QCOMPARE(steps ? names.join(u',') : QStringLiteral("invalid"), expected);
    }

    void allStepsRunInOrderWithoutWaitingForTheUser() {
        JobChain chain(m_window->jobs(), [this] {
            ++m_saves;
            return true;
        });
        QSignalSpy finished(&chain, &JobChain::finished);
        // Passes the whole chain order, so all five steps are asked for.
        QVERIFY(chain.start({std::begin(kChainOrder), std::end(kChainOrder)}));
        // start returns before the steps finish; the chain is still running at this point.
        QVERIFY(chain.isRunning());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Done);
        // On a normal end the reported step is the last one that ran.
        QCOMPARE(finished[0][1].value<JobKind>(), JobKind::BatchShipping);
        QCOMPARE(ran(), (std::vector<std::string>{"sales-fetch", "address-query", "purchase-fetch",
                                                  "purchase-details", "batch-ship"}));
        // One save per step: five steps, five saves.
        QCOMPARE(m_saves, 5);
        QVERIFY(!openBox(WindowNotices::informationBoxName())); // the notices went to the log
        QVERIFY(!openBox(MainWindow::batchConfirmationName())); // a run of the chain does not ask
        // Each notice became an activity line with the prefix shown here, so five steps give five
        // matching lines.
        int noticeLines = 0;
        for (const auto& line : m_window->app().activity()->activityLines())
            noticeLines += line.text == "信息：完毕" ? 1 : 0;
        QCOMPARE(noticeLines, 5);
        QVERIFY(!chain.isRunning());
    }

    void aStepThatDoesNotEndNormallyEndsTheChain_data() {
        QTest::addColumn<int>("outcome");
        QTest::newRow("login page") << static_cast<int>(JobOutcome::LoginExpired);
        QTest::newRow("captcha") << static_cast<int>(JobOutcome::Captcha);
        QTest::newRow("stop") << static_cast<int>(JobOutcome::Stopped);
        QTest::newRow("failed") << static_cast<int>(JobOutcome::Failed);
    }
    // PurchaseFetch is third in chain order, so exactly three steps run and the last two never
    // start.
    void aStepThatDoesNotEndNormallyEndsTheChain() {
        QFETCH(int, outcome);
        m_window->setJobRoutine(JobKind::PurchaseFetch,
                                step("purchase-fetch", static_cast<JobOutcome>(outcome)));
        JobChain chain(m_window->jobs(), [this] {
            ++m_saves;
            return true;
        });
        QSignalSpy finished(&chain, &JobChain::finished);
        QVERIFY(chain.start({std::begin(kChainOrder), std::end(kChainOrder)}));
        QTRY_COMPARE(finished.count(), 1);
        // The outcome went through the data table as an int, so it is compared as an int.
        QCOMPARE(static_cast<int>(finished[0][0].value<JobOutcome>()), outcome);
        QCOMPARE(finished[0][1].value<JobKind>(), JobKind::PurchaseFetch);
        QCOMPARE(ran(), (std::vector<std::string>{"sales-fetch", "address-query", "purchase-fetch"}));
        QCOMPARE(m_saves, 3); // saved after the step that ended it too
    }

    // A step that did part of its work (a row it could not query) leaves the rest to the later
    // steps; the chain then tells the first step that had failures instead of "done".
    void stepsWithFailuresLetTheChainGoOnAndItEndsDoneWithFailures() {
        // A routine that records one row-level failure through job.failure yet still ends normally
        // with enableStartButton.
        const auto partly = [this](const char* name) {
            return [this, name](JobContext& job) {
                {
                    std::lock_guard lock(m_mutex);
                    m_ran.push_back(name);
                }
                job.failure("订单 1：网络错误");
                job.enableStartButton();
            };
        };
        m_window->setJobRoutine(JobKind::AddressQuery, partly("address-query"));
        m_window->setJobRoutine(JobKind::PurchaseDetails, partly("purchase-details"));
        JobChain chain(m_window->jobs(), [this] {
            ++m_saves;
            return true;
        });
        QSignalSpy finished(&chain, &JobChain::finished);
        QVERIFY(chain.start({std::begin(kChainOrder), std::end(kChainOrder)}));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::DoneWithFailures);
        // Both AddressQuery and PurchaseDetails had failures. The first of them in chain order is
        // the one reported.
        QCOMPARE(finished[0][1].value<JobKind>(), JobKind::AddressQuery);
        QCOMPARE(ran(), (std::vector<std::string>{"sales-fetch", "address-query", "purchase-fetch",
                                                  "purchase-details", "batch-ship"}));
        // The outcome text names the reported step.
        QCOMPARE(chainOutcomeText(JobOutcome::DoneWithFailures, JobKind::AddressQuery),
                 QStringLiteral("自动运行完成，但有失败（查询收货地址）"));

        // The next chain starts clean: the failures of the last one are not carried over.
        setAllSteps();
        // The same chain and spy are reused. The second finished signal must carry Done, so the
        // earlier failures were cleared at start.
        QVERIFY(chain.start({JobKind::SalesFetch}));
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished[1][0].value<JobOutcome>(), JobOutcome::Done);
    }

    // Lists that cannot be saved would lose every later step's rows too: the chain ends there.
    void aFailedSaveEndsTheChainAsFailed() {
        // The first call makes m_saves 1 and returns true (1 < 2). The second makes it 2 and
        // returns false. So the save after address-query fails, and purchase-fetch never starts.
        JobChain chain(m_window->jobs(), [this] { return ++m_saves < 2; });
        QSignalSpy finished(&chain, &JobChain::finished);
        QVERIFY(chain.start({std::begin(kChainOrder), std::end(kChainOrder)}));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Failed);
        QCOMPARE(finished[0][1].value<JobKind>(), JobKind::AddressQuery);
        QCOMPARE(ran(), (std::vector<std::string>{"sales-fetch", "address-query"}));
        QVERIFY(!chain.isRunning());
    }

    void anEscapedErrorEndsTheChainAsFailed() {
        // The routine throws before recording anything, so only sales-fetch appears in ran().
        m_window->setJobRoutine(JobKind::AddressQuery, [](JobContext&) { throw std::runtime_error("boom"); });
        // The chain is built with an empty save callback here, and the steps still run.
        JobChain chain(m_window->jobs(), {});
        QSignalSpy finished(&chain, &JobChain::finished);
        QVERIFY(chain.start({JobKind::SalesFetch, JobKind::AddressQuery, JobKind::BatchShipping}));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Failed);
        QCOMPARE(finished[0][1].value<JobKind>(), JobKind::AddressQuery);
        QCOMPARE(ran(), std::vector<std::string>{"sales-fetch"});
    }

    // The replaced step records nothing and waits an hour. Only the stop can end it, and the empty
    // ran() shows that address-query never started.
    void stopEndsTheRunningStep() {
        m_window->setJobRoutine(JobKind::SalesFetch,
                                [](JobContext& job) { job.wait(std::chrono::hours(1)); });
        JobChain chain(m_window->jobs(), {});
        QSignalSpy finished(&chain, &JobChain::finished);
        QVERIFY(chain.start({JobKind::SalesFetch, JobKind::AddressQuery}));
        // Waits until the controller reports the step running, so the stop hits a running step
        // instead of racing its start.
        QTRY_VERIFY(m_window->jobs().isRunning(JobKind::SalesFetch));
        chain.stop();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Stopped);
        QVERIFY(ran().empty());
    }

    void doesNotStartWhileAJobRuns() {
        std::atomic<bool> release = false;
        // Busy-waits until the test releases it or a stop is asked. This keeps PurchaseDetails
        // running on the controller outside any chain.
        m_window->setJobRoutine(JobKind::PurchaseDetails, [&release](JobContext& job) {
            while (!release && !job.stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        QVERIFY(m_window->jobs().start(JobKind::PurchaseDetails));
        JobChain chain(m_window->jobs(), {});
        // The chain refuses to start while any controller job runs, and stays not running.
        QVERIFY(!chain.start({JobKind::SalesFetch}));
        QVERIFY(!chain.isRunning());
        release = true;
        // Waits until the controller is idle before the chain may start.
        QTRY_VERIFY(!m_window->jobs().anyRunning());
        QVERIFY(chain.start({JobKind::SalesFetch}));
        // The first chain is still running here, so a second start on it is refused.
        QVERIFY(!chain.start({JobKind::SalesFetch})); // nor while a chain runs
    }

    void aMissingRoutineEndsTheChainAsFailed() {
        // Removes the AddressQuery routine. The chain must end Failed on that step instead of
        // skipping it.
        m_window->setJobRoutine(JobKind::AddressQuery, {});
        JobChain chain(m_window->jobs(), {});
        QSignalSpy finished(&chain, &JobChain::finished);
        QVERIFY(chain.start({JobKind::SalesFetch, JobKind::AddressQuery}));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Failed);
        QCOMPARE(finished[0][1].value<JobKind>(), JobKind::AddressQuery);
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::JobChainTest)
#include "job_chain_test.moc"
