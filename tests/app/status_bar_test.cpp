// What the status bar and the notice boxes tell, and that the window fits a 1366 x 768 laptop in
// every state: a job's name once, a batch run's count and the time it has left, labels that give
// way instead of widening the window, boxes wide enough for their captions.

#include "app/elided_label.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/job_monitor.h"
#include "app/notice_box.h"
#include "app/window_notices.h"
#include "app_test_support.h"
#include "clock/manual_clock.h"
#include "web/cookie_ops.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <atomic>
#include <thread>

namespace dropship::test {

using namespace std::chrono_literals;

namespace {

QString labelText(MainWindow& window, const char16_t* name) {
    return child<QLabel>(window, QString::fromUtf16(name))->text();
}

// A routine that tells the progress it is handed until it is stopped.
struct TellingRoutine {
    struct Told {
        std::mutex mutex;
        std::string text;
        int done = 0;
        int total = 0;
        int version = 0;
    };
    std::shared_ptr<Told> told = std::make_shared<Told>();

    void tell(std::string text, int done = 0, int total = 0) {
        std::lock_guard lock(told->mutex);
        told->text = std::move(text);
        told->done = done;
        told->total = total;
        ++told->version;
    }
    JobRoutine routine() const {
        return [told = told](JobContext& job) {
            int version = 0;
            while (!job.stopRequested()) {
                {
                    std::lock_guard lock(told->mutex);
                    if (told->version != version) {
                        version = told->version;
                        if (told->total > 0)
                            job.progress(told->text, told->done, told->total);
                        else
                            job.progress(told->text);
                    }
                }
                std::this_thread::sleep_for(2ms);
            }
        };
    }
};

} // namespace

class StatusBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ClockedPlace> m_place;
    ManualClock& clock() { return m_place->clock; }
    AppConfig config() { return m_place->config(); }

  private slots:
    void init() {
        m_place = std::make_unique<ClockedPlace>();
        QVERIFY(m_place->folder.isValid());
    }

    // A count or a time kept whole shows whole at the width it asks for, whatever the text: the
    // width is rounded up, since the cut measures in fractions of a pixel.
    void keptWholeLabelsShowWhole_data() {
        QTest::addColumn<QString>("text");
        for (const char* text : {"买家订单 4 行", "卖家订单 100000 行", "下次自动运行：12-13 16:36", "未登录",
                                 "1 行", "下次自动运行：01-01 00:00", "已登录：张三"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void keptWholeLabelsShowWhole() {
        QFETCH(QString, text);
        ElidedLabel label(QStringLiteral("kept"), 400);
        label.keepWhole();
        label.setText(text);
        label.resize(label.sizeHint());
        QVERIFY2(!label.isCut(), qPrintable(QStringLiteral("%1 at %2 px").arg(text).arg(label.width())));
        QCOMPARE(label.minimumSizeHint(), label.sizeHint());
        label.resize(label.sizeHint().width() / 2, label.height()); // and cut where it has less
        QVERIFY(label.isCut());
    }

    // A job whose progress begins with its own name shows the name once.
    void aJobsNameShowsOnce() {
        TestWindow window(config());
        TellingRoutine details;
        details.tell("查询详情：第 3 行（共 10 行）");
        window.setJobRoutine(JobKind::PurchaseDetails, details.routine());
        window.jobs().start(JobKind::PurchaseDetails);
        QTRY_COMPARE(labelText(window, u"任务进度"), QStringLiteral("查询详情：第 3 行（共 10 行）"));
        window.jobs().stop(JobKind::PurchaseDetails);
        QTRY_VERIFY(!window.jobs().isRunning(JobKind::PurchaseDetails));
    }

    // 批量发货 shows how far it has got in orders, and once it has gone some way, how long the rest
    // takes at its pace so far; a step told between counts is shown beside them.
    void batchShippingCountsAndTellsTheTimeLeft() {
        TestWindow window(config());
        TellingRoutine batch;
        const std::string scan = "扫描卖家订单：第 10 行（共 100 行）";
        batch.tell(scan, 10, 100);
        window.setJobRoutine(JobKind::BatchShipping, batch.routine());
        window.jobs().start(JobKind::BatchShipping);
        QTRY_COMPARE(labelText(window, u"任务进度"), QStringLiteral("批量发货：第 10 / 共 100 单"));

        clock().advance(2s);
        batch.tell(scan, 12, 100);
        QTRY_COMPARE(labelText(window, u"任务进度"), QStringLiteral("批量发货：第 12 / 共 100 单"));
        clock().advance(8s); // 10 orders in 10 s: 80 to go take 80 s
        batch.tell(scan, 20, 100);
        QTRY_COMPARE(labelText(window, u"任务进度"),
                     QStringLiteral("批量发货：第 20 / 共 100 单，约剩 2 分钟"));
        batch.tell("发货：订单 1001");
        QTRY_COMPARE(labelText(window, u"任务进度"),
                     QStringLiteral("批量发货：第 20 / 共 100 单，约剩 2 分钟（发货：订单 1001）"));

        window.jobs().stop(JobKind::BatchShipping);
        QTRY_VERIFY(!window.jobs().isRunning(JobKind::BatchShipping));
        QCOMPARE(labelText(window, u"任务进度"), QStringLiteral("批量发货：已停止"));
    }

    void timeLeftTexts_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a minute") << 42 << "约剩 42 秒";
        QTest::newRow("never nothing") << 0 << "约剩 1 秒";
        QTest::newRow("minutes rounded up") << 61 << "约剩 2 分钟";
        QTest::newRow("hours") << 2 * 3600 + 5 * 60 << "约剩 2 小时 5 分钟";
    }
    void timeLeftTexts() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(JobMonitor::timeLeftText(std::chrono::seconds(seconds)), text);
    }

    // The window as a scheduled run leaves it at its busiest: every job running with a long
    // progress text, the chain's step, the next run, a long account name, the activity panel open.
    // Neither the window nor its least size grows past a 1366 x 768 screen (less a task bar and a
    // title bar), on any tab.
    void fitsALaptopScreenInEveryState() {
        TestWindow window(config());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize before = window.size();
        const QSize screen(1366, 768 - 40 - 30);
        std::vector<TellingRoutine> routines(kJobKindCount);
        for (int kind = 0; kind < kJobKindCount; ++kind) {
            routines[kind].tell(
                "第 123456789012345678 行（共 987654321098765432 行），订单 310000000000000000", 5, 987654);
            window.setJobRoutine(static_cast<JobKind>(kind), routines[kind].routine());
        }
        QVERIFY(window.chain().start({std::begin(kChainOrder), std::end(kChainOrder)}));
        for (int kind = 0; kind < kJobKindCount; ++kind)
            if (!window.jobs().isRunning(static_cast<JobKind>(kind)))
                QVERIFY(window.jobs().start(static_cast<JobKind>(kind)));
        child<QCheckBox>(window, QStringLiteral("scheduleEnabled"))->setChecked(true);
        QVERIFY(setCookie(window.app().cookies(), window.config().endpoints.cookieDomain, "_nk_",
                          std::string(60, 'w') + "%5Cu5f20%5Cu4e09"));
        // The account name is read up to the next cookie's separator.
        QVERIFY(setCookie(window.app().cookies(), window.config().endpoints.cookieDomain, "cookie2", "1"));
        window.jobMonitor().refresh();
        QTRY_VERIFY(labelText(window, u"任务进度").count(QStringLiteral("第 5 / 共 987654 单")) ==
                    kJobKindCount);
        QTRY_VERIFY2(labelText(window, u"登录状态").startsWith(QStringLiteral("已登录：wwww")),
                     qPrintable(labelText(window, u"登录状态")));
        QVERIFY(!labelText(window, u"nextRunLabel").isEmpty());
        QVERIFY(!labelText(window, u"chainStateLabel").isEmpty());
        window.findChild<QAction*>(QStringLiteral("显示活动记录"))->setChecked(true);

        auto* tabs = child<QTabWidget>(window, QStringLiteral("选择夹1"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            QVERIFY2(window.minimumSizeHint().width() <= screen.width() &&
                         window.minimumSizeHint().height() <= screen.height(),
                     qPrintable(QStringLiteral("tab %1: least size %2 x %3")
                                    .arg(tab)
                                    .arg(window.minimumSizeHint().width())
                                    .arg(window.minimumSizeHint().height())));
            QCOMPARE(window.size(), before);
        }
        // The progress is shown cut, whole in its tooltip; the counts and the next run whole.
        QVERIFY(child<ElidedLabel>(window, QStringLiteral("任务进度"))->isCut());

        // At the laptop's size, the sales tab as the owner sees it during the run.
        window.resize(screen);
        tabs->setCurrentIndex(2);
        QCoreApplication::processEvents();
        QCOMPARE(window.size(), screen);
        for (const char* whole : {"买家订单行数", "卖家订单行数", "nextRunLabel"})
            QVERIFY2(!child<ElidedLabel>(window, QString::fromUtf8(whole))->isCut(), whole);
        const QString outDir = qEnvironmentVariable("DROPSHIP_SCREENSHOT_DIR");
        if (!outDir.isEmpty())
            QVERIFY(window.grab().save(QDir(outDir).filePath(QStringLiteral("scheduled-run-1366.png"))));

        for (int kind = 0; kind < kJobKindCount; ++kind)
            window.jobs().stop(static_cast<JobKind>(kind));
        QTRY_VERIFY(!window.jobs().anyRunning());
    }

    // A box shows its caption whole beside the title bar's buttons, however short its text.
    void noticeBoxesAreWideEnoughForTheirCaption() {
        TestWindow window(config());
        window.show();
        window.notices().information(utf8ToGbk("查询完毕！"), {}); // on the window's thread: shown at once
        QMessageBox* box = openBox(WindowNotices::informationBoxName());
        QVERIFY(box);
        QVERIFY(box->width() >= noticeBoxWidth(box->windowTitle()));
        QVERIFY(noticeBoxWidth(QStringLiteral("信息：")) >=
                QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                        .horizontalAdvance(QStringLiteral("信息：")) +
                    150);
        box->close();
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::StatusBarTest)
#include "status_bar_test.moc"
