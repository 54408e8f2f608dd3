// The schedule of chain runs: due times on an injected clock, no run while a job runs, the window's
// controls remembered between starts, the date boxes moved to the clock before a run. Also the
// command-line options of an unattended run.

#include "app/chain_schedule.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/preferences.h"
#include "app/run_options.h"
#include "app/unattended_run.h"
#include "app_test_support.h"
#include "clock/manual_clock.h"
#include "web/cookie_ops.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <atomic>
#include <mutex>
#include <set>

// Registering the enum with Qt's meta-type system lets a QVariant hold it, which is how a
// QSignalSpy stores JobChain::finished's argument and how finished[0][0].value<JobOutcome>() reads
// it back; JobKind is registered alongside.
Q_DECLARE_METATYPE(dropship::JobOutcome)
Q_DECLARE_METATYPE(dropship::JobKind)

namespace dropship::test {

using namespace std::chrono_literals;

// QtTest calls init() before every test function, so each one gets a fresh ClockedPlace: a manual
// clock at its starting time and a folder of its own, with no schedule or stored setting carried
// over from an earlier test.
class ChainScheduleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClockedPlace> m_place;
    // Returns a reference into the current place; it stays valid only until the next init()
    // replaces m_place, so no test may keep it across test functions.
    ManualClock& clock() { return m_place->clock; }
    // Both windows in theWindowRemembersTheScheduleAndTheWholesaleBox take their config from this
    // same place, which is how the second window finds what the first one stored.
    AppConfig config() { return m_place->config(); }

  private slots:
    void init() {
        // Replacing the unique_ptr destroys the previous test's place before this one is used.
        m_place = std::make_unique<ClockedPlace>();
        QVERIFY(m_place->folder.isValid());
    }

    // The schedule takes the clock, a predicate saying whether something is busy, and the callback
    // it calls when a run falls due; here nothing is ever busy, so only the clock decides.
    void runsFallDueOneIntervalApart() {
        int runs = 0;
        bool busy = false;
        ChainSchedule schedule(
            clock(), [&] { return busy; }, [&] { ++runs; });
        // While switched off there is no due time at all, not merely a distant one.
        QVERIFY(!schedule.nextRun());
        // The interval is set before switching on, so the first due time is planned from the
        // moment of switching on plus 30 minutes.
        schedule.setIntervalMinutes(30);
        schedule.setEnabled(true);
        const auto firstDue = schedule.nextRun();
        QVERIFY(firstDue);
        // duration_cast truncates toward zero, so the gap has to be 30 whole minutes for this to
        // read 30.
        QCOMPARE(std::chrono::duration_cast<std::chrono::minutes>(*firstDue - clock().wallNow()).count(), 30);

        schedule.check(); // switching on never runs at once
        // One second short of the due time: with a start at 0:00 and a due time at 30:00, the
        // clock now reads 29:59.
        clock().advance(29min + 59s);
        schedule.check();
        QCOMPARE(runs, 0);
        // At exactly 30:00 the run is due, so a due time that is just reached counts as passed.
        clock().advance(1s);
        schedule.check();
        QCOMPARE(runs, 1);
        schedule.check(); // the next one is a whole interval away
        QCOMPARE(runs, 1);
        QCOMPARE(
            std::chrono::duration_cast<std::chrono::minutes>(*schedule.nextRun() - clock().wallNow()).count(),
            30);
        // Second due time: the run at 30:00 plus 30 minutes gives 60:00.
        clock().advance(30min);
        schedule.check();
        QCOMPARE(runs, 2);
    }

    // With busy true the due run is skipped and not counted; it stays due until a later check
    // finds nothing busy.
    void aDueRunWaitsWhileAJobRuns() {
        int runs = 0;
        bool busy = true;
        ChainSchedule schedule(
            clock(), [&] { return busy; }, [&] { ++runs; });
        schedule.setIntervalMinutes(10);
        schedule.setEnabled(true);
        clock().advance(15min);
        schedule.check();
        // Due at 10:00 but checked at 15:00 while busy, so no run.
        QCOMPARE(runs, 0);
        busy = false;
        clock().advance(1min);
        // Checked at 16:00 with nothing busy, so the run happens now; the next one is then planned
        // for 26:00, not for 20:00, which would be only 4 minutes away.
        schedule.check();
        QCOMPARE(runs, 1);
        // Planned from the start it really had, not from the time it fell due.
        QCOMPARE(
            std::chrono::duration_cast<std::chrono::minutes>(*schedule.nextRun() - clock().wallNow()).count(),
            10);
    }

    void switchingOffOrChangingTheIntervalReplans() {
        int runs = 0;
        ChainSchedule schedule(
            clock(), [] { return false; }, [&] { ++runs; });
        // The spy counts every replanning, whether it comes from switching on or off or from a
        // change of interval.
        QSignalSpy changed(&schedule, &ChainSchedule::nextRunChanged);
        schedule.setIntervalMinutes(60);
        schedule.setEnabled(true);
        clock().advance(50min);
        schedule.setIntervalMinutes(20); // from now: due in 20 minutes, not 10 minutes ago
        // Switched on at 0:00 with 60 minutes, so due at 60:00; the change at 50:00 makes it
        // 70:00, and at 69:00 it is still one minute off, although the old plan would already have
        // run.
        clock().advance(19min);
        schedule.check();
        QCOMPARE(runs, 0);
        schedule.setEnabled(false);
        QVERIFY(!schedule.nextRun());
        // Five hours with the schedule off and no run: switching off drops the due time rather
        // than pausing it.
        clock().advance(5h);
        schedule.check();
        QCOMPARE(runs, 0);
        // The four calls above change the interval or the switch, and the test requires exactly
        // three signals from them; the clamping calls below come after the count.
        QCOMPARE(changed.count(), 3);
        // Values out of range are clamped, not refused: 0 becomes the minimum and 100000 becomes
        // the maximum.
        schedule.setIntervalMinutes(0);
        QCOMPARE(schedule.intervalMinutes(), ChainSchedule::kMinimumMinutes);
        schedule.setIntervalMinutes(100000);
        QCOMPARE(schedule.intervalMinutes(), ChainSchedule::kMaximumMinutes);
    }

    // The first window is destroyed at the end of the inner scope, before the second is built, so
    // the second can only learn these values from what the first stored.
    void theWindowRemembersTheScheduleAndTheWholesaleBox() {
        {
            TestWindow window(config());
            // The widgets are found by object name, so renaming any of them in the window breaks
            // these lookups.
            auto* enabled = child<QCheckBox>(window, QStringLiteral("scheduleEnabled"));
            auto* minutes = child<QSpinBox>(window, QStringLiteral("scheduleMinutes"));
            auto* wholesale = child<QCheckBox>(window, QStringLiteral("选择框1"));
            QVERIFY(enabled && minutes && wholesale);
            QVERIFY(!enabled->isChecked());
            QVERIFY(!wholesale->isChecked());
            // With the schedule off the label holds no text at all, not a placeholder.
            QVERIFY(child<QLabel>(window, QStringLiteral("nextRunLabel"))->text().isEmpty());
            minutes->setValue(45);
            enabled->setChecked(true);
            wholesale->setChecked(true);
            QVERIFY(window.schedule().isEnabled());
            // Only the caption is compared: 下次自动运行 is six characters plus the full-width colon,
            // making seven, and the time after it depends on the clock.
            QCOMPARE(child<QLabel>(window, QStringLiteral("nextRunLabel"))->text().left(7),
                     QStringLiteral("下次自动运行："));
        }
        TestWindow again(config());
        QVERIFY(child<QCheckBox>(again, QStringLiteral("scheduleEnabled"))->isChecked());
        QCOMPARE(child<QSpinBox>(again, QStringLiteral("scheduleMinutes"))->value(), 45);
        QVERIFY(child<QCheckBox>(again, QStringLiteral("选择框1"))->isChecked());
        QVERIFY(again.schedule().isEnabled());
        QCOMPARE(again.schedule().intervalMinutes(), 45);
    }

    // The routines that fill ran run on job threads, so ran is read below only with the mutex
    // held.
    void aScheduledRunMovesTheDateBoxesAndRunsEveryStep() {
        TestWindow window(config());
        std::vector<JobKind> ran;
        std::mutex mutex;
        setRecordingRoutines(window, ran, mutex);
        auto* salesStart = child<QLineEdit>(window, QStringLiteral("编辑框开始时间1"));
        auto* purchaseEnd = child<QLineEdit>(window, QStringLiteral("编辑框结束时间"));
        // What the window fills in when it opens is kept here, so the test can tell that a run
        // moved the boxes back from the old dates.
        const QString freshSalesStart = salesStart->text();
        const QString freshPurchaseEnd = purchaseEnd->text();
        // Dates far in the past, so a run that left them alone would clearly fail the comparisons
        // at the end.
        salesStart->setText(QStringLiteral("2000-01-01 00:00:00")); // as if left open for years
        purchaseEnd->setText(QStringLiteral("2000-01-01"));

        QSignalSpy finished(&window.chain(), &JobChain::finished);
        child<QSpinBox>(window, QStringLiteral("scheduleMinutes"))->setValue(5);
        child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);
        // Interval and advance are both 5 minutes, so the check below finds the run exactly due.
        clock().advance(5min);
        window.schedule().check();
        // The chain runs its steps off the test's thread; QTRY_COMPARE keeps processing events
        // until finished has fired once or its timeout ends.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Done);
        {
            std::lock_guard lock(mutex);
            // Every step of kChainOrder ran, once each and in that order.
            QCOMPARE(ran, std::vector<JobKind>(std::begin(kChainOrder), std::end(kChainOrder)));
        }
        // Filled from the machine's calendar again (the test may cross a minute: compare the date).
        QCOMPARE(salesStart->text().left(10), freshSalesStart.left(10));
        // The purchase end box holds a date only, with no time, so crossing a minute cannot change
        // it and the text is compared in full.
        QCOMPARE(purchaseEnd->text(), freshPurchaseEnd);
    }

    // The chain's step and outcome must not cover the jobs' progress: a status bar message would
    // hide it, on screen, for as long as the message stays.
    void theChainsStateLeavesTheJobProgressInSight() {
        TestWindow window(config());
        // The window must really be shown for the isVisible checks below to mean anything.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::vector<JobKind> ran;
        std::mutex mutex;
        setRecordingRoutines(window, ran, mutex);
        QSignalSpy finished(&window.chain(), &JobChain::finished);
        // The chain is started directly, not through the schedule, so only the labels and the
        // status bar are tested here.
        window.chain().start({std::begin(kChainOrder), std::end(kChainOrder)});
        QTRY_COMPARE(finished.count(), 1);
        auto* progress = child<QLabel>(window, QStringLiteral("任务进度"));
        QVERIFY(progress->isVisible());
        // The progress label is updated asynchronously after the jobs report, hence the polling.
        QTRY_VERIFY(progress->text().contains(QStringLiteral("已完成")));
        QVERIFY(window.findChild<QStatusBar*>()->currentMessage().isEmpty());
        auto* chainState = child<QLabel>(window, QStringLiteral("chainStateLabel"));
        QVERIFY(chainState && chainState->isVisible());
        QCOMPARE(chainState->text(), QStringLiteral("自动运行完成"));
    }

    void noScheduledRunWhileAJobRuns() {
        TestWindow window(config());
        std::atomic<bool> release = false;
        std::atomic<int> salesRuns = 0;
        // This routine keeps PurchaseDetails running, checking every 5 ms, until the test sets
        // release or a stop is requested; both counters are atomic because the job threads and the
        // test thread touch them.
        window.setJobRoutine(JobKind::PurchaseDetails, [&release](JobContext& job) {
            while (!release && !job.stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        window.setJobRoutine(JobKind::SalesFetch, [&salesRuns](JobContext& job) {
            ++salesRuns;
            // Stopping the first step ends the chain there, so a single run increments salesRuns
            // once and finishes as Stopped.
            job.stopSelf(); // ends the chain after its first step
        });
        // Started by hand, not by the chain: it is this job that keeps the schedule waiting.
        QVERIFY(window.jobs().start(JobKind::PurchaseDetails));
        child<QSpinBox>(window, QStringLiteral("scheduleMinutes"))->setValue(1);
        child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);
        // Two minutes against a one-minute interval, so the run is due, but the job started above
        // is still running.
        clock().advance(2min);
        window.schedule().check();
        QVERIFY(!window.chain().isRunning());
        QCOMPARE(salesRuns.load(), 0);
        release = true;
        // Wait for the routine to notice release and return before checking the schedule again.
        QTRY_VERIFY(!window.jobs().anyRunning());
        QSignalSpy finished(&window.chain(), &JobChain::finished);
        // The run skipped above is still due, so this check starts the chain without any further
        // advance of the clock.
        window.schedule().check();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(salesRuns.load(), 1);
        // A step that stopped itself makes the chain's outcome Stopped, not Done.
        QCOMPARE(finished[0][0].value<JobOutcome>(), JobOutcome::Stopped);
        // An outcome other than Done leaves a box in the window saying why the run ended.
        QVERIFY(openBox(QStringLiteral("chainOutcomeBox"))); // told why it ended
    }

    // A run from the command line that leaves the window open (the demo) ends on the sales tab, where
    // its results are, not on the login tab its sign-on brought to the front; --with-1688 ticked the
    // box for that run only.
    void anUnattendedRunEndsOnTheSalesTab() {
        TestWindow window(config());
        std::vector<JobKind> ran;
        std::mutex mutex;
        setRecordingRoutines(window, ran, mutex);
        // A session is there already: the sign-on is not needed, the login tab is still shown.
        QVERIFY(setCookie(window.app().cookies(), window.config().endpoints.cookieDomain, "_nk_", "demo"));
        // Only the sales step is run; the simulator login is given, yet the cookie set above means
        // no sign-on happens.
        RunOptions options;
        options.runChain = true;
        options.steps = {JobKind::SalesFetch};
        options.withWholesale = true;
        options.simulatorLogin = "demo:demo";
        UnattendedRun run(window.app(), window, options);
        QSignalSpy ended(&run, &UnattendedRun::ended);
        auto* tabs = child<QTabWidget>(window, QStringLiteral("选择夹1"));
        run.begin();
        // Ticked as soon as the run begins, before any step has run.
        QVERIFY(child<QCheckBox>(window, QStringLiteral("选择框1"))->isChecked());
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(ran, std::vector<JobKind>{JobKind::SalesFetch});
        // Once the run has ended the box is unticked again, and the stored preference still reads
        // false, so --with-1688 leaves nothing behind for later starts.
        QVERIFY(!child<QCheckBox>(window, QStringLiteral("选择框1"))->isChecked());
        QVERIFY(!window.app().preferences().readBool(QStringLiteral("purchases/includeWholesale"), false));
    }

    // Every expected summary uses the same format that runOptions builds; steps=5 is the full
    // chain, which is what the parser gives when --run-chain names no steps.
    void runOptions_data() {
        QTest::addColumn<QString>("args");     // split at blanks
        QTest::addColumn<QString>("expected"); // "error" or a summary of the options
        QTest::newRow("none") << ""
                              << "chain=0 steps=5 quit=0 login=300 1688=0 sim= pace= captcha=900";
        QTest::newRow("all steps") << "--run-chain --quit-when-done"
                                   << "chain=1 steps=5 quit=1 login=300 1688=0 sim= pace= captcha=900";
        // Two named steps give steps=2; --sim-origin-base does not show up in the summary, whose
        // sim= field is the simulator login only.
        QTest::newRow("some steps, other options kept")
            << "--sim-origin-base http://sim.localhost:1 --run-chain batch-ship,sales-fetch --with-1688 "
               "--login-timeout 20"
            << "chain=1 steps=2 quit=0 login=20 1688=1 sim= pace= captcha=900";
        // A Qt option after --run-chain is taken neither as a list of steps nor as an error.
        QTest::newRow("Qt option after the chain")
            << "--run-chain -platform offscreen"
            << "chain=1 steps=5 quit=0 login=300 1688=0 sim= pace= captcha=900";
        QTest::newRow("demo login")
            << "--run-chain --sim-login demo:demo123"
            << "chain=1 steps=5 quit=0 login=300 1688=0 sim=demo:demo123 pace= captcha=900";
        QTest::newRow("unknown step") << "--run-chain ship-all"
                                      << "error";
        // The login time-out must be a whole number above zero and must be followed by a value; 0,
        // 5m and a missing value are all refused.
        QTest::newRow("zero time-out") << "--run-chain --login-timeout 0"
                                       << "error";
        QTest::newRow("time-out not a number") << "--run-chain --login-timeout 5m"
                                               << "error";
        QTest::newRow("time-out missing") << "--run-chain --login-timeout"
                                          << "error";
        QTest::newRow("captcha wait") << "--run-chain --captcha-wait 30"
                                      << "chain=1 steps=5 quit=0 login=300 1688=0 sim= pace= captcha=30";
        // The captcha wait follows the same rules, and it is also refused without --run-chain, as
        // is --quit-when-done.
        QTest::newRow("zero captcha wait") << "--run-chain --captcha-wait 0"
                                           << "error";
        QTest::newRow("captcha wait missing") << "--run-chain --captcha-wait"
                                              << "error";
        QTest::newRow("captcha wait without a chain") << "--captcha-wait 30"
                                                      << "error";
        // A simulator login without a colon-separated password is refused.
        QTest::newRow("login without password") << "--run-chain --sim-login demo"
                                                << "error";
        QTest::newRow("quit without a chain") << "--quit-when-done"
                                              << "error";
        // A pacing scale is accepted only together with a simulator origin; 0.05 passes, while 0
        // and 2 are refused.
        QTest::newRow("pacing against the simulator")
            << "--sim-origin-base http://sim.localhost:1 --pacing-scale 0.05"
            << "chain=0 steps=5 quit=0 login=300 1688=0 sim= pace=0.05 captcha=900";
        // The real marketplace is paced in full.
        QTest::newRow("pacing without the simulator") << "--run-chain --pacing-scale 0.05"
                                                      << "error";
        QTest::newRow("pacing zero") << "--sim-origin-base http://sim.localhost:1 --pacing-scale 0"
                                     << "error";
        QTest::newRow("pacing above one") << "--sim-origin-base http://sim.localhost:1 --pacing-scale 2"
                                          << "error";
    }
    void runOptions() {
        QFETCH(QString, args);
        QFETCH(QString, expected);
        // The line starts with a program name, as argv does, so the options begin at the second
        // entry.
        std::vector<std::string> line{"dropship-desk"};
        // Splitting with SkipEmptyParts turns the empty "none" row into no options at all, not
        // into one empty option.
        for (const QString& arg : args.split(u' ', Qt::SkipEmptyParts))
            line.push_back(arg.toStdString());
        const RunOptionsResult result = runOptionsFromCommandLine(line);
        // The error rows only require that some error text comes back; its wording is not checked.
        if (expected == QStringLiteral("error")) {
            QVERIFY(!result.error.empty());
            return;
        }
        QVERIFY2(result.error.empty(), result.error.c_str());
        const RunOptions& o = result.options;
        // An absent pacing scale prints as an empty field, and an absent simulator login prints as
        // an empty string, which is what the expected "pace=" and "sim=" fields rely on.
        QCOMPARE(QStringLiteral("chain=%1 steps=%2 quit=%3 login=%4 1688=%5 sim=%6 pace=%7 captcha=%8")
                     .arg(o.runChain)
                     .arg(o.steps.size())
                     .arg(o.quitWhenDone)
                     .arg(o.loginTimeoutSeconds)
                     .arg(o.withWholesale)
                     .arg(QString::fromStdString(o.simulatorLogin.value_or("")))
                     .arg(o.pacingScale ? QString::number(*o.pacingScale) : QString())
                     .arg(o.captchaWaitSeconds),
                 expected);
    }

    void exitCodesTellOutcomesApart() {
        // The set holds the two fixed codes plus the code for each of the six outcomes; any two
        // that were equal would collapse into one entry and shrink the count below 8.
        std::set<int> codes{static_cast<int>(RunExitCode::NoSession),
                            static_cast<int>(RunExitCode::BadOptions)};
        for (JobOutcome outcome : {JobOutcome::Done, JobOutcome::Stopped, JobOutcome::LoginExpired,
                                   JobOutcome::Captcha, JobOutcome::Failed, JobOutcome::DoneWithFailures})
            codes.insert(static_cast<int>(exitCodeFor(outcome)));
        QCOMPARE(codes.size(), std::size_t{8});
        // Done must map to 0, so a run that succeeds exits with the usual success status, and
        // DoneWithFailures to 9.
        QCOMPARE(static_cast<int>(exitCodeFor(JobOutcome::Done)), 0);
        QCOMPARE(static_cast<int>(exitCodeFor(JobOutcome::DoneWithFailures)), 9);
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::ChainScheduleTest)
#include "chain_schedule_test.moc"
