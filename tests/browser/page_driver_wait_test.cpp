// The page driver's waits: waitForText's time-out with and without its argument on a clock of the
// test's, and a stop that ends a wait at once, during the 10 ms pause and while the GUI thread is
// too busy to answer; a stop before a click clicks nothing.
#include "clock/manual_clock.h"
#include "page_driver_fixture.h"

#include <QApplication>
#include <future>

using namespace dropship;
using namespace dropship::test;
using namespace std::chrono_literals;

namespace {

const std::stop_token kNoStop;

// Joins a job's result without processing this thread's events; a hang fails instead of blocking
// the run (the bound is far beyond any answer that does not depend on this thread).
template <class T> std::optional<T> resultWithoutEvents(std::future<T>& future) {
    if (future.wait_for(30s) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

} // namespace

class PageDriverWaitTest : public QObject {
    Q_OBJECT

    sim::SimServer m_sim;
    std::string url(const char* path) const { return m_sim.origin("seller") + path; }

    static bool attach(DriverBench& bench) {
        return onJobThread([&] { return bench.driver.attach(*bench.browserView, kNoStop); });
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_sim.start());
        addDriverPages(m_sim);
    }

    void timeOut_data() {
        QTest::addColumn<int>("timeoutMs"); // -1: the argument left out
        QTest::addColumn<std::string>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("waitedMs");
        QTest::newRow("absent, default time-out") << -1 << utf8ToGbk("没有这个") << false << 5000;
        QTest::newRow("absent, 300 ms") << 300 << utf8ToGbk("没有这个") << false << 300;
        QTest::newRow("absent, no time at all") << 0 << utf8ToGbk("自己联系物流") << false << 0;
        QTest::newRow("present") << 300 << utf8ToGbk("自己联系物流") << true << 0;
    }

    void timeOut() {
        QFETCH(int, timeoutMs);
        QFETCH(std::string, text);
        QFETCH(bool, found);
        QFETCH(int, waitedMs);
        ManualClock clock(ManualClock::Sleeps::Advance); // each 10 ms pause moves the clock at once
        DriverBench bench(clock);
        QVERIFY(bench.load(url("/pd/main")));
        QVERIFY(attach(bench));
        const bool result = onJobThread([&] {
            return timeoutMs < 0 ? bench.driver.waitForText(text, kNoStop)
                                 : bench.driver.waitForText(text, timeoutMs, kNoStop);
        });
        QCOMPARE(result, found);
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed()).count(), waitedMs);
    }

    void textThatComesLaterIsFound() {
        ManualClock clock(ManualClock::Sleeps::Block);
        DriverBench bench(clock);
        QVERIFY(bench.load(url("/pd/main")));
        QVERIFY(attach(bench));
        std::atomic<bool> done{false};
        std::atomic<bool> found{false};
        std::jthread job([&] {
            found = bench.driver.waitForText("later", 5000, kNoStop);
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return clock.sleepers() == 1; }, 10000));
        clock.advance(10ms);
        QVERIFY(QTest::qWaitFor([&] { return clock.sleepers() == 1; }, 10000)); // polled again, in vain
        bench.pageScript(QStringLiteral("document.body.appendChild(document.createTextNode('later')); true"));
        clock.advance(10ms);
        QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 10000));
        QVERIFY(found);
        QCOMPARE(clock.elapsed(), Clock::Duration(20ms));
    }

    void stopDuringThePauseEndsTheWait() {
        ManualClock clock(ManualClock::Sleeps::Block);
        DriverBench bench(clock);
        QVERIFY(bench.load(url("/pd/main")));
        QVERIFY(attach(bench));
        std::stop_source stop;
        auto waited = std::async(std::launch::async,
                                 [&] { return bench.driver.waitForText("never", 5000, stop.get_token()); });
        QVERIFY(QTest::qWaitFor([&] { return clock.sleepers() == 1; }, 10000));
        stop.request_stop();
        QCOMPARE(resultWithoutEvents(waited), std::optional<bool>(false));
        QCOMPARE(clock.elapsed(), Clock::Duration::zero());
    }

    void stopWhileTheGuiThreadIsBusyEndsTheWait() {
        DriverBench bench;
        QVERIFY(bench.load(url("/pd/main")));
        QVERIFY(attach(bench));
        // Calls the GUI thread does not answer would wait an hour.
        WebBrowserView patient(bench.view, 1h);
        QVERIFY(onJobThread([&] { return bench.driver.attach(patient, kNoStop); }));
        std::stop_source stop;
        auto waited = std::async(std::launch::async,
                                 [&] { return bench.driver.waitForText("never", 5000, stop.get_token()); });
        auto searched = std::async(std::launch::async, [&] {
            WebPageDriver other;
            other.attach(patient, stop.get_token());
            return other.findElement("Id=YTO", "button", stop.get_token());
        });
        // From here this thread processes no events until both have returned.
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
        QCOMPARE(resultWithoutEvents(waited), std::optional<bool>(false));
        QCOMPARE(resultWithoutEvents(searched), std::optional<ElementRef>(0));
    }

    void stopBeforeAClickClicksNothing() {
        DriverBench bench;
        QVERIFY(bench.load(url("/pd/main")));
        QVERIFY(attach(bench));
        std::stop_source stop;
        stop.request_stop();
        QVERIFY(
            !onJobThread([&] { return bench.driver.clickElement("Id=YTO", "button", stop.get_token()); }));
        QVERIFY(!onJobThread(
            [&] { return bench.driver.setInputValue("Id=offlineMailNoYTO", "x", stop.get_token()); }));
        QVERIFY(onJobThread([&] { return bench.driver.waitForText("x", 5000, stop.get_token()); }) == false);
        QVERIFY(onJobThread([&] { return bench.driver.elementsByTag("span", stop.get_token()); }).empty());
        QVERIFY(onJobThread([&] { return bench.driver.documentList(stop.get_token()); }).empty());
        QCOMPARE(bench
                     .pageScript(QStringLiteral("document.getElementById('log').textContent + "
                                                "document.getElementById('offlineMailNoYTO').value"))
                     .toString(),
                 QString());
        // The driver is still attached: an unstopped call works.
        QVERIFY(onJobThread([&] { return bench.driver.clickElement("Id=YTO", "button", kNoStop); }));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    PageDriverWaitTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "page_driver_wait_test.moc"
