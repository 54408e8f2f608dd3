// A job thread's call to the GUI thread: the result comes back, also from work that answers later;
// a stop and a time-out end the wait while the GUI thread is busy elsewhere, and the abandoned work
// never runs; a context destroyed meanwhile ends the wait at once. The GUI thread of these tests
// never processes events while it waits, so none of the waits can depend on it.
#include "clock/manual_clock.h"
#include "guicall/gui_call.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace dropship;
using namespace std::chrono_literals;

namespace {

// A job thread's call that notes whether its work ran, waiting on a clock of its own.
struct WaitingCall {
    WaitingCall(QObject& context, std::stop_token stop, Clock::Duration timeout) : poster(&context) {
        job = std::jthread([this, stop, timeout] {
            result = callOnGuiThread(
                poster,
                [this] {
                    ran = true;
                    return 1;
                },
                stop, timeout, clock);
        });
    }
    // Spins without processing events until the call sleeps on the clock.
    void waitUntilWaiting() const {
        while (clock.sleepers() == 0)
            std::this_thread::yield();
    }
    void join() { job.join(); }

    GuiPoster poster;
    ManualClock clock;
    std::atomic<bool> ran{false};
    std::optional<int> result{7};
    std::jthread job; // last: ends before the rest goes
};

// A clock whose sleeper, once woken, does not return until the test lets it go: it holds open the
// moment in which a stop has come but the caller has not yet given up its call.
class HeldWakingClock : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    bool sleepUntil(TimePoint, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
        ++m_sleeping;
        m_changed.notify_all();
        m_changed.wait(lock, stop, [] { return false; }); // until the stop wakes it
        ++m_woken;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        return false;
    }
    void waitUntilSleeping() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_sleeping > 0; });
    }
    void waitUntilWoken() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_woken > 0; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    int m_sleeping = 0;      // guarded by m_mutex
    int m_woken = 0;         // guarded by m_mutex
    bool m_released = false; // guarded by m_mutex
};

} // namespace

class GuiCallTest : public QObject {
    Q_OBJECT

  private slots:
    void resultIsCarriedBack() {
        QObject context;
        GuiPoster poster(&context);
        std::optional<int> result; // the job's until done, then this thread's
        std::atomic<bool> done{false};
        std::atomic<bool> ranOnGuiThread{false};
        std::jthread job([&] {
            result = callOnGuiThread(
                poster,
                [&] {
                    ranOnGuiThread = QThread::currentThread() == context.thread();
                    return 42;
                },
                std::stop_token{}, 10s);
            done = true;
        });
        QTRY_VERIFY(done);
        job.join();
        QCOMPARE(result, std::optional<int>(42));
        QVERIFY(ranOnGuiThread);
    }

    void voidWorkTellsWhetherItRan() {
        QObject context;
        GuiPoster poster(&context);
        std::atomic<int> calls{0};
        std::atomic<bool> ran{false};
        std::atomic<bool> done{false};
        std::jthread job([&] {
            ran = callOnGuiThread(
                poster, [&] { ++calls; }, std::stop_token{}, 10s);
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(ran);
        QCOMPARE(calls.load(), 1);
    }

    void laterAnswerIsCarriedBack() {
        QObject context;
        GuiPoster poster(&context);
        std::optional<QString> result; // the job's until done, then this thread's
        std::atomic<bool> done{false};
        std::jthread job([&] {
            result = callOnGuiThreadAsync<QString>(
                poster,
                [&context](GuiReply<QString> reply) {
                    QTimer::singleShot(20, &context, [reply] { reply(QStringLiteral("late")); });
                },
                std::stop_token{}, 10s);
            done = true;
        });
        QTRY_VERIFY(done);
        job.join();
        QCOMPARE(result, std::optional<QString>(QStringLiteral("late")));
    }

    void replyDroppedWithoutAnswerEndsTheWait() {
        QObject context;
        GuiPoster poster(&context);
        ManualClock clock;
        std::atomic<bool> done{false};
        std::optional<int> result{7};
        std::jthread job([&] {
            // The work forgets its reply, as a callback that is never called does.
            result = callOnGuiThreadAsync<int>(
                poster, [](GuiReply<int>) {}, std::stop_token{}, kNoTimeout, clock);
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(clock.elapsed(), Clock::Duration::zero());
    }

    void stopEndsTheWaitWhileGuiThreadIsBusy() {
        QObject context;
        std::stop_source stop;
        WaitingCall call(context, stop.get_token(), kNoTimeout);
        call.waitUntilWaiting(); // this thread processes no events: it is "busy"
        stop.request_stop();
        call.join();
        QVERIFY(!call.result);
        QCoreApplication::processEvents();
        QVERIFY(!call.ran); // the abandoned work never runs
    }

    // The GUI thread checks the stop itself just before it runs queued work (the confirm click is
    // such work): a stop that came while the call was queued prevents it, even when the caller has
    // not given the call up yet.
    void aStopBeforeQueuedWorkRunsPreventsItBeforeTheCallerGivesUp() {
        QObject context;
        GuiPoster poster(&context);
        HeldWakingClock clock;
        std::stop_source stop;
        std::atomic<bool> ran{false};
        std::optional<int> result{7};
        std::jthread job([&] {
            result = callOnGuiThread(
                poster,
                [&] {
                    ran = true;
                    return 1;
                },
                stop.get_token(), 10s, clock);
        });
        clock.waitUntilSleeping(); // the work is queued; this thread processes no events
        stop.request_stop();
        clock.waitUntilWoken(); // the caller saw the stop and is held before giving the call up
        QCoreApplication::processEvents();
        const bool ranAfterTheStop = ran;
        clock.release();
        job.join();
        QVERIFY(!ranAfterTheStop);
        QVERIFY(!result);
    }

    void timeOutEndsTheWaitWhileGuiThreadIsBusy() {
        QObject context;
        WaitingCall call(context, std::stop_token{}, 500ms);
        call.waitUntilWaiting();
        call.clock.advance(499ms);
        QCOMPARE(call.clock.sleepers(), 1); // not yet
        call.clock.advance(1ms);
        call.join();
        QVERIFY(!call.result);
        QCoreApplication::processEvents();
        QVERIFY(!call.ran);
    }

    void stopBeforeTheCallRunsNothing() {
        QObject context;
        GuiPoster poster(&context);
        std::stop_source stop;
        stop.request_stop();
        bool ran = false;
        bool answered = true;
        std::jthread([&] {
            answered = callOnGuiThread(
                poster, [&] { ran = true; }, stop.get_token(), 10s);
        }).join();
        QCoreApplication::processEvents();
        QVERIFY(!answered);
        QVERIFY(!ran);
    }

    void contextDestroyedMeanwhileEndsTheWait() {
        auto context = std::make_unique<QObject>();
        WaitingCall call(*context, std::stop_token{}, kNoTimeout);
        call.waitUntilWaiting();
        context.reset(); // the queued call goes with it
        call.join();
        QVERIFY(!call.result);
        QVERIFY(!call.ran);
        QCOMPARE(call.clock.elapsed(), Clock::Duration::zero());

        // Later calls find the context gone and return at once.
        std::optional<int> late{7};
        std::jthread([&] {
            late = callOnGuiThread(
                call.poster, [] { return 2; }, std::stop_token{}, kNoTimeout, call.clock);
        }).join();
        QVERIFY(!late);
    }

    void detachedPosterPostsNothing() {
        QObject context;
        GuiPoster poster(&context);
        poster.detach();
        bool ran = false;
        QVERIFY(!poster.post([&] { ran = true; }));
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        QVERIFY(!poster.contextOnThisThread());
    }

    void onTheContextThreadTheWorkRunsAtOnce() {
        QObject context;
        GuiPoster poster(&context);
        QCOMPARE(poster.contextOnThisThread(), &context);
        QCOMPARE(callOnGuiThread(
                     poster, [] { return 5; }, std::stop_token{}, 10s),
                 std::optional<int>(5));
        // An answer that would come later cannot be waited for on this thread.
        const auto later = callOnGuiThreadAsync<int>(
            poster,
            [&context](GuiReply<int> reply) { QTimer::singleShot(0, &context, [reply] { reply(1); }); },
            std::stop_token{}, 10s);
        QVERIFY(!later);
    }

    void posterOnAnotherThreadIsNotOnContextThread() {
        QObject context;
        GuiPoster poster(&context);
        std::atomic<bool> onThread{true};
        std::jthread([&] { onThread = poster.onContextThread(); }).join();
        QVERIFY(!onThread);
    }
};

QTEST_GUILESS_MAIN(GuiCallTest)
#include "gui_call_test.moc"
