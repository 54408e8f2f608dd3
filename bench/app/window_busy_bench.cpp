// How long the window's thread is busy at a stretch while the owner works on 100,000-row lists (the
// sales list and the purchase list, most sales paired with a purchase): opening 预览匹配, typing in
// its filter, the confirmation before 批量发货, sorting a list, typing in a list's search box,
// 删除全部 and undo on a sorted view (the copy kept before the removal included), the state chips
// above the sales list and the summary behind them and the 概览 tab, 导出到EXCEL of the purchase
// list, 导出未匹配订单 and the preview's own exports.
//
// A stretch is a time in which the thread does not turn to its event queue: what the owner sees as
// a frozen window. Each benchmark
// reports longest_busy_ms, the longest stretch from the command to the moment its result shows,
// and total_ms, that whole time, so that work moved off the window's thread shows as time still
// spent, not as time saved. The limit for longest_busy_ms is 200 ms; there is no baseline to divide
// by, since the figure stands against what a person notices, not against another program.

#include "app/application.h"
#include "app/desk_summary_watch.h"
#include "app/main_window.h"
#include "app/sheet_wiring.h"
#include "app/window_notices.h"
#include "model/order_columns.h"
#include "text/gbk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>

namespace dropship {
namespace {

constexpr int kRows = 100'000;

// The longest stretch the window's thread spends without turning to its event queue: a watcher
// thread posts a call to it, waits for the call to run, notes how late it ran, and posts the next a
// millisecond later. However the thread is kept busy (a timer, a posted call, a paint, an input
// event), a call posted meanwhile waits until it is done, so the longest delay is the longest
// stretch, less at most the millisecond between posts.
class BusyWatch {
  public:
    BusyWatch()
        : m_thread([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const auto posted = std::chrono::steady_clock::now();
                  auto ran = std::make_shared<std::promise<std::chrono::steady_clock::time_point>>();
                  std::future<std::chrono::steady_clock::time_point> reply = ran->get_future();
                  QMetaObject::invokeMethod(
                      &m_receiver, [ran] { ran->set_value(std::chrono::steady_clock::now()); },
                      Qt::QueuedConnection);
                  while (reply.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                      if (stop.stop_requested())
                          return; // the window's thread no longer turns to its queue: it is ending
                  const auto late = reply.get() - posted;
                  m_longestNs = std::max<std::int64_t>(
                      m_longestNs, std::chrono::duration_cast<std::chrono::nanoseconds>(late).count());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    double longestMs() const { return static_cast<double>(m_longestNs.load()) / 1e6; }

  private:
    QObject m_receiver; // lives on the window's thread
    std::atomic<std::int64_t> m_longestNs{0};
    std::jthread m_thread; // last: stopped and joined before the rest goes
};

struct Timing {
    double longestBusyMs = 0;
    double totalMs = 0;
    bool finished = false;
};

// Runs the command from the event loop (so that its own time counts as a stretch) and keeps the
// loop running until done() holds, looking every few milliseconds.
Timing timeCommand(const std::function<void()>& command, const std::function<bool()>& done,
                   int timeoutMs = 120'000) {
    Timing timing;
    QEventLoop loop;
    QElapsedTimer total;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            timing.finished = true;
            loop.quit();
        } else if (total.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    BusyWatch watch;
    total.start();
    QTimer::singleShot(0, &loop, [&] {
        command();
        poll.start();
    });
    loop.exec();
    timing.totalMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    timing.longestBusyMs = watch.longestMs();
    return timing;
}

// Lets everything queued run (deferred deletes included) without timing it.
void settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

std::string digits(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.push_back(static_cast<char>('0' + random() % 10));
    return text;
}

// A year of a shop's orders: most sales have a purchase to the same recipient (the mobile masked as
// suppliers show it), placed a day later with a waybill number.
void fillLists(OrderList& sales, OrderList& purchases) {
    std::mt19937 random(7);
    std::vector<std::string> surnames;
    for (const char* name : {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "欧阳", "司马"})
        surnames.push_back(utf8ToGbk(name));
    std::vector<std::string> given;
    for (const char* name : {"小明", "丽", "建国", "芳", "伟", "秀英", "强", "静"})
        given.push_back(utf8ToGbk(name));
    const std::string title = utf8ToGbk("夏季新款雪纺连衣裙女装中长款");
    const std::string address = utf8ToGbk("浙江省杭州市西湖区文三路100号");
    const std::string carrier = utf8ToGbk("圆通速递");
    std::vector<std::vector<std::string>> saleRows;
    std::vector<std::vector<std::string>> purchaseRows;
    for (int i = 0; i < kRows; ++i) {
        const std::string name = surnames[random() % surnames.size()] + given[random() % given.size()];
        const std::string mobile = "1" + digits(random, 10);
        const std::string day = "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) +
                                "-1" + std::to_string(i % 9);
        std::vector<std::string> sale(SalesColumn::Count);
        sale[SalesColumn::No] = std::to_string(i + 1);
        sale[SalesColumn::OrderTime] = day + " 10:00:00";
        sale[SalesColumn::OrderNumber] = std::to_string(3'100'000'000'000'000LL + i * 7919LL % 1'000'003);
        sale[SalesColumn::ItemTitle] = title;
        sale[SalesColumn::Recipient] = name;
        sale[SalesColumn::Mobile] = mobile;
        sale[SalesColumn::Address] = address;
        saleRows.push_back(std::move(sale));
        const bool pairs = random() % 10 < 8;
        std::vector<std::string> purchase(PurchaseColumn::Count);
        purchase[PurchaseColumn::No] = std::to_string(i + 1);
        purchase[PurchaseColumn::OrderTime] = day + " 12:00:00";
        purchase[PurchaseColumn::Source] = utf8ToGbk("淘宝");
        purchase[PurchaseColumn::OrderNumber] = std::to_string(2'000'000'000'000'000LL + i);
        purchase[PurchaseColumn::ItemTitle] = title;
        purchase[PurchaseColumn::Recipient] = pairs ? name : surnames[random() % surnames.size()] + given[0];
        purchase[PurchaseColumn::Mobile] =
            pairs ? mobile.substr(0, 3) + "****" + mobile.substr(7) : "1" + digits(random, 10);
        purchase[PurchaseColumn::Address] = address;
        purchase[PurchaseColumn::WaybillNumber] = "YT" + digits(random, 12);
        purchase[PurchaseColumn::Carrier] = carrier;
        purchaseRows.push_back(std::move(purchase));
    }
    sales.appendRows(std::move(saleRows));
    purchases.appendRows(std::move(purchaseRows));
}

// One window for every benchmark: building the lists takes longer than any command.
struct Desk {
    Desk() {
        AppConfig config;
        config.workingFolder = folder.path().toStdString();
        config.openWebPages = false;
        config.viewSettingsFile = folder.filePath(QStringLiteral("views.ini")).toStdString();
        config.preferencesFile = folder.filePath(QStringLiteral("window.ini"));
        config.reportSaveFailure = [](const QString&) {};
        app = std::make_unique<Application>(std::move(config));
        wireSheetCommands(*app);
        window = std::make_unique<MainWindow>(*app);
        fillLists(window->sales(), window->purchases());
        window->resize(1366, 740);
        window->show();
        settle(1000);
    }
    ~Desk() {
        window.reset();
        app.reset();
    }
    QTableView* salesView() const {
        return window->findChild<QTableView*>(QStringLiteral("超级列表框_卖订单"));
    }
    // The sales list sorted by its title column, the list's own order before that.
    void sortSales(int column) {
        salesView()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        salesView()->sortByColumn(column, Qt::AscendingOrder);
    }
    // Waits (untimed) until the summary behind the chips and 概览 is current.
    void settleSummary() {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (window->deskSummary().isSettled() && window->deskSummary().latest())
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    }
    QPushButton* chip(const char* state) const {
        return window->findChild<QPushButton*>(QStringLiteral("状态_") + QString::fromUtf8(state));
    }
    void restoreRows() {
        while (window->sales().rowCount() < kRows && window->listUndo().canUndo())
            window->undoListCommand();
        settle();
    }

    QTemporaryDir folder;
    std::unique_ptr<Application> app;
    std::unique_ptr<MainWindow> window;
};

std::unique_ptr<Desk> g_desk; // made by the first benchmark, gone before the application

Desk& desk() {
    if (!g_desk)
        g_desk = std::make_unique<Desk>();
    return *g_desk;
}

void report(benchmark::State& state, const Timing& timing) {
    if (!timing.finished)
        state.SkipWithError("the command did not finish within its time-out");
    state.counters["longest_busy_ms"] = timing.longestBusyMs;
    state.counters["total_ms"] = timing.totalMs;
}

QDialog* openPreview() {
    return desk().window->findChild<QDialog*>(QStringLiteral("匹配预览窗口"));
}

QAbstractItemView* previewTable(QDialog* preview) {
    return preview->findChild<QAbstractItemView*>(QStringLiteral("匹配预览表"));
}

void closePreview() {
    if (QDialog* preview = openPreview()) {
        preview->close();
        settle();
    }
}

void BM_OpenPreview(benchmark::State& state) {
    Desk& shared = desk();
    closePreview();
    double before = 0;
    double open = 0;
    double after = 0;
    for (auto _ : state) {
        before = residentMegabytes();
        auto* button = shared.window->findChild<QPushButton*>(QStringLiteral("按钮预览匹配"));
        const Timing timing =
            timeCommand([button] { button->click(); },
                        [] {
                            QDialog* preview = openPreview();
                            return preview && previewTable(preview)->model()->rowCount() > 0;
                        });
        report(state, timing);
        open = residentMegabytes();
        closePreview();
        settle(500);
        after = residentMegabytes();
    }
    state.counters["rss_before_mb"] = before;
    state.counters["rss_open_mb"] = open;
    state.counters["rss_after_close_mb"] = after;
}
BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TypeInPreviewFilter(benchmark::State& state) {
    Desk& shared = desk();
    closePreview();
    auto* button = shared.window->findChild<QPushButton*>(QStringLiteral("按钮预览匹配"));
    timeCommand([button] { button->click(); },
                [] {
                    QDialog* preview = openPreview();
                    return preview && previewTable(preview)->model()->rowCount() > 0;
                });
    QDialog* preview = openPreview();
    auto* filter = preview->findChild<QLineEdit*>(QStringLiteral("筛选"));
    QAbstractItemView* table = previewTable(preview);
    const int all = table->model()->rowCount();
    for (auto _ : state) {
        filter->clear();
        timeCommand([] {}, [&] { return table->model()->rowCount() == all; });
        // The owner types an order number's last digits, a keystroke every 80 ms.
        const QString typed = QStringLiteral("10009");
        int next = 0;
        QTimer keys;
        keys.setInterval(80);
        QObject::connect(&keys, &QTimer::timeout, filter, [&] {
            if (next < typed.size())
                QTest::keyClick(filter, typed[next++].toLatin1());
        });
        const Timing timing = timeCommand([&] { keys.start(); },
                                          [&] {
                                              return next == typed.size() && table->model()->rowCount() > 0 &&
                                                     table->model()->rowCount() < all &&
                                                     filter->text() == typed;
                                          });
        // Settled: the rows shown are the filter's, not an earlier keystroke's.
        settle(1000);
        report(state, timing);
        state.counters["rows_shown"] = table->model()->rowCount();
    }
    closePreview();
}
BENCHMARK(BM_TypeInPreviewFilter)->Unit(benchmark::kMillisecond)->Iterations(1);

// 批量发货 started by hand: the box that asks first, with the counts of the preview of both lists,
// answered 取消 (nothing is started).
void BM_ConfirmBatchRun(benchmark::State& state) {
    Desk& shared = desk();
    closePreview();
    auto* button = shared.window->findChild<QPushButton*>(QStringLiteral("按钮1批量发货2"));
    auto asking = [&shared] {
        auto* box = shared.window->findChild<QMessageBox*>(MainWindow::batchConfirmationName());
        return box && box->isVisible() ? box : nullptr;
    };
    for (auto _ : state) {
        const Timing timing = timeCommand([button] { button->click(); }, [&] { return asking() != nullptr; });
        report(state, timing);
        if (QMessageBox* box = asking())
            for (QAbstractButton* each : box->buttons())
                if (each->text() == QStringLiteral("取消"))
                    each->click();
        settle();
    }
}
BENCHMARK(BM_ConfirmBatchRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortSalesList(benchmark::State& state) {
    Desk& shared = desk();
    shared.restoreRows();
    for (auto _ : state) {
        shared.salesView()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        settle();
        const Timing timing =
            timeCommand([&] { shared.salesView()->sortByColumn(SalesColumn::Recipient, Qt::AscendingOrder); },
                        [] { return true; });
        report(state, timing);
    }
}
BENCHMARK(BM_SortSalesList)->Unit(benchmark::kMillisecond)->Iterations(3);

// Typing a few digits of a mobile number into the sales list's search box on a sorted view, a keystroke
// every 80 ms, then Enter for the next row that holds it.
void BM_TypeInSearchBox(benchmark::State& state) {
    Desk& shared = desk();
    shared.restoreRows();
    shared.sortSales(SalesColumn::Recipient);
    settle();
    auto* box = shared.window->findChild<QLineEdit*>(QStringLiteral("搜索卖家订单"));
    auto* result = shared.window->findChild<QLabel*>(QStringLiteral("搜索卖家订单结果"));
    for (auto _ : state) {
        box->clear();
        settle();
        const QString typed = QStringLiteral("3912");
        int next = 0;
        QTimer keys;
        keys.setInterval(80);
        QObject::connect(&keys, &QTimer::timeout, box, [&] {
            if (next < typed.size())
                QTest::keyClick(box, typed[next++].toLatin1());
            else if (next++ == typed.size())
                QTest::keyClick(box, Qt::Key_Return);
        });
        const QString before = result->text();
        const Timing timing = timeCommand(
            [&] { keys.start(); }, [&] { return next > typed.size() + 1 && result->text() != before; });
        report(state, timing);
        state.counters["rows_found"] = result->text().section(QLatin1Char(' '), 0, 0).toInt();
    }
    box->clear();
    settle();
}
BENCHMARK(BM_TypeInSearchBox)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeleteAllOnSortedView(benchmark::State& state) {
    Desk& shared = desk();
    for (auto _ : state) {
        shared.restoreRows();
        shared.sortSales(SalesColumn::OrderNumber);
        settle();
        QAction* deleteAll = shared.window->findChild<QMenu*>(QStringLiteral("卖家菜单"))
                                 ->findChild<QAction*>(QStringLiteral("删除全部"));
        const Timing timing = timeCommand([deleteAll] { deleteAll->trigger(); },
                                          [&] { return shared.salesView()->model()->rowCount() == 0; });
        report(state, timing);
    }
    shared.restoreRows();
}
BENCHMARK(BM_DeleteAllOnSortedView)->Unit(benchmark::kMillisecond)->Iterations(3);

// 删除全部 on a list no save has written (the file is not current), until the copy kept before the
// removal is written and flushed: the copy's own time shows in total_ms, not in longest_busy_ms.
void BM_DeleteAllWithCopyOfUnsavedList(benchmark::State& state) {
    Desk& shared = desk();
    for (auto _ : state) {
        shared.restoreRows();
        shared.window->sales().setCell(0, SalesColumn::Message, std::to_string(state.iterations()));
        settle();
        QAction* deleteAll = shared.window->findChild<QMenu*>(QStringLiteral("卖家菜单"))
                                 ->findChild<QAction*>(QStringLiteral("删除全部"));
        const Timing timing = timeCommand([deleteAll] { deleteAll->trigger(); },
                                          [&] {
                                              return shared.salesView()->model()->rowCount() == 0 &&
                                                     shared.window->removalCopies().isIdle();
                                          });
        report(state, timing);
    }
    shared.restoreRows();
}
BENCHMARK(BM_DeleteAllWithCopyOfUnsavedList)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UndoDeleteAllOnSortedView(benchmark::State& state) {
    Desk& shared = desk();
    for (auto _ : state) {
        shared.restoreRows();
        shared.sortSales(SalesColumn::Recipient); // many equal texts
        settle();
        shared.window->findChild<QMenu*>(QStringLiteral("卖家菜单"))
            ->findChild<QAction*>(QStringLiteral("删除全部"))
            ->trigger();
        settle();
        const Timing timing = timeCommand([&] { shared.window->undoAction()->trigger(); },
                                          [&] { return shared.salesView()->model()->rowCount() == kRows; });
        report(state, timing);
    }
}
BENCHMARK(BM_UndoDeleteAllOnSortedView)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pressing 未匹配 on the sales list sorted by recipient, then 全部 again.
void BM_StateChips(benchmark::State& state) {
    Desk& shared = desk();
    shared.restoreRows();
    shared.sortSales(SalesColumn::Recipient);
    shared.settleSummary();
    const int unmatched =
        shared.window->deskSummary().latest()->counts[static_cast<std::size_t>(SalesState::Unmatched)];
    for (auto _ : state) {
        const Timing narrowed =
            timeCommand([&] { shared.chip("未匹配")->click(); },
                        [&] { return shared.salesView()->model()->rowCount() == unmatched; });
        const Timing widened = timeCommand([&] { shared.chip("全部")->click(); },
                                           [&] { return shared.salesView()->model()->rowCount() == kRows; });
        report(state, narrowed);
        state.counters["back_to_all_longest_busy_ms"] = widened.longestBusyMs;
        state.counters["rows_unmatched"] = unmatched;
    }
}
BENCHMARK(BM_StateChips)->Unit(benchmark::kMillisecond)->Iterations(3);

// A job writes one cell while the sales list shows only 未匹配 (sorted): the summary is worked out
// again in the background and arrives at the chips, which narrow the 100,000 rows again, and at 概览.
void BM_SummaryAfterAChange(benchmark::State& state) {
    Desk& shared = desk();
    shared.restoreRows();
    shared.sortSales(SalesColumn::Recipient);
    shared.settleSummary();
    shared.chip("未匹配")->click();
    settle();
    int round = 0;
    for (auto _ : state) {
        const auto before = shared.window->deskSummary().latest();
        const Timing timing = timeCommand(
            [&] { shared.window->sales().setCell(0, SalesColumn::Message, std::to_string(++round)); },
            [&] {
                return shared.window->deskSummary().latest() != before &&
                       shared.window->deskSummary().isSettled();
            });
        report(state, timing);
    }
    shared.chip("全部")->click();
    settle();
}
BENCHMARK(BM_SummaryAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(3);

QWidget* openNotice() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == WindowNotices::informationBoxName() && widget->isVisible())
            return widget;
    return nullptr;
}

// 导出到EXCEL of the 100,000-row purchase list (no template in the folder).
void BM_ExportPurchaseList(benchmark::State& state) {
    Desk& shared = desk();
    auto* button = shared.window->findChild<QPushButton*>(QStringLiteral("按钮1导出到EXCEL"));
    for (auto _ : state) {
        const Timing timing = timeCommand(
            [button] { button->click(); },
            [&] { return !shared.window->findChild<QProgressDialog*>(QStringLiteral("导出进度")); });
        report(state, timing);
        settle();
    }
}
BENCHMARK(BM_ExportPurchaseList)->Unit(benchmark::kMillisecond)->Iterations(2);

// 导出未匹配订单 from the 100,000-row sales list, until its notice shows.
void BM_ExportUnmatched(benchmark::State& state) {
    Desk& shared = desk();
    shared.restoreRows();
    shared.settleSummary();
    auto* button = shared.window->findChild<QPushButton*>(QStringLiteral("导出未匹配订单"));
    for (auto _ : state) {
        const Timing timing =
            timeCommand([button] { button->click(); }, [] { return openNotice() != nullptr; });
        report(state, timing);
        if (QWidget* notice = openNotice())
            notice->close();
        settle();
    }
}
BENCHMARK(BM_ExportUnmatched)->Unit(benchmark::kMillisecond)->Iterations(2);

// 导出CSV and 导出Excel of the 100,000-line match preview, until the outcome shows.
void BM_ExportPreview(benchmark::State& state) {
    Desk& shared = desk();
    shared.restoreRows();
    closePreview();
    auto* open = shared.window->findChild<QPushButton*>(QStringLiteral("按钮预览匹配"));
    timeCommand([open] { open->click(); },
                [] {
                    QDialog* preview = openPreview();
                    return preview && previewTable(preview)->model()->rowCount() > 0;
                });
    QDialog* preview = openPreview();
    auto* status = preview->findChild<QLabel*>(QStringLiteral("状态"));
    const QString button = state.range(0) == 0 ? QStringLiteral("导出CSV") : QStringLiteral("导出Excel");
    auto* exportButton = preview->findChild<QPushButton*>(button);
    for (auto _ : state) {
        const Timing timing =
            timeCommand([exportButton] { exportButton->click(); },
                        [&] { return status->text().startsWith(QStringLiteral("已导出")); });
        report(state, timing);
        status->clear();
    }
    closePreview();
}
BENCHMARK(BM_ExportPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace dropship

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dropship::g_desk.reset();
    return 0;
}
