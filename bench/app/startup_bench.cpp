// The program's start as the owner sees it: from nothing to the window's first paint, and to the
// moment both lists are in, for a shop with empty lists and for one with 100,000 rows in each list
// (two files of about 28 MB). The window is the program's own, without web pages (the browsers' start
// is the same for both shops and is left out).
//
// Each benchmark reports its time to the first paint as its time, and as counters first_paint_ms,
// lists_in_ms (start to the rows shown in the window) and longest_busy_ms, the longest stretch the
// window's thread spent without waiting for events from the start on (the window's construction
// counts as one): its limit is 200 ms. The baseline is the empty shop measured in the same run: the
// first paint of the 100,000-row shop is reported as ratio_vs_empty against it, the goal being 1.
// BM_StartWindowAfterReadingLists shows the plain alternative beside it: the lists read on the
// window's thread before the window is made.

#include "app/application.h"
#include "app/main_window.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "text/gbk.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace dropship {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Writes a shop's two list files of rows rows each, cells as fetched orders fill them.
void writeShop(const std::filesystem::path& folder, int rows) {
    const std::string title = utf8ToGbk("夏季新款雪纺连衣裙女装中长款");
    const std::string recipient = utf8ToGbk("欧阳秀英");
    const std::string address = utf8ToGbk("浙江省杭州市西湖区文三路100号");
    const std::string carrier = utf8ToGbk("圆通速递");
    OrderList sales(SalesColumn::Count);
    OrderList purchases(PurchaseColumn::Count);
    RowBatch saleRows(SalesColumn::Count);
    RowBatch purchaseRows(PurchaseColumn::Count);
    for (int i = 0; i < rows; ++i) {
        const std::string number = std::to_string(i + 1);
        std::vector<std::string_view> sale(SalesColumn::Count);
        const std::string saleOrder = std::to_string(3'100'000'000'000'000LL + i);
        const std::string mobile = std::to_string(13'800'000'000LL + i);
        sale[SalesColumn::No] = number;
        sale[SalesColumn::OrderTime] = "2024-05-01 10:00:00";
        sale[SalesColumn::OrderNumber] = saleOrder;
        sale[SalesColumn::ItemTitle] = title;
        sale[SalesColumn::Recipient] = recipient;
        sale[SalesColumn::Mobile] = mobile;
        sale[SalesColumn::Address] = address;
        saleRows.add(sale);
        std::vector<std::string_view> purchase(PurchaseColumn::Count);
        const std::string purchaseOrder = std::to_string(2'000'000'000'000'000LL + i);
        const std::string waybill = "YT" + std::to_string(800'000'000'000LL + i);
        purchase[PurchaseColumn::No] = number;
        purchase[PurchaseColumn::OrderTime] = "2024-05-02 12:00:00";
        purchase[PurchaseColumn::OrderNumber] = purchaseOrder;
        purchase[PurchaseColumn::ItemTitle] = title;
        purchase[PurchaseColumn::Recipient] = recipient;
        purchase[PurchaseColumn::Mobile] = mobile;
        purchase[PurchaseColumn::Address] = address;
        purchase[PurchaseColumn::WaybillNumber] = waybill;
        purchase[PurchaseColumn::Carrier] = carrier;
        purchaseRows.add(purchase);
    }
    sales.appendRows(std::move(saleRows));
    purchases.appendRows(std::move(purchaseRows));
    if (!saveList(sales, folder / kSalesListFile).ok || !saveList(purchases, folder / kPurchaseListFile).ok)
        std::abort();
}

// The longest stretch the thread spent between waking up and going back to wait for events, from
// a start given by the caller (which counts as a wake-up).
class BusyStretches {
  public:
    explicit BusyStretches(Clock::time_point start) : m_awake(start) {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        m_connections[0] = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                            [this] { m_awake = Clock::now(); });
        m_connections[1] = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            m_longestMs = std::max(m_longestMs, msSince(m_awake, Clock::now()));
        });
    }
    ~BusyStretches() {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
    }
    double longestMs() const { return m_longestMs; }

  private:
    Clock::time_point m_awake;
    double m_longestMs = 0;
    QMetaObject::Connection m_connections[2];
};

// Notes the first paint of a widget: the moment the paint that followed its first paint event is
// over (the whole window paints in one go, so a call queued then runs once it has).
class FirstPaint : public QObject {
  public:
    std::optional<Clock::time_point> done;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] { done = Clock::now(); });
        }
        return false;
    }

  private:
    bool m_seen = false;
};

struct StartTimes {
    double firstPaintMs = 0;
    double listsInMs = 0;
    double longestBusyMs = 0;
};

// readFirst: the list files read there on the window's thread before the window is made, the way
// the start went before the lists were read in the background (the window's own folder is then
// an empty one).
StartTimes startOnce(const QTemporaryDir& folder, const std::filesystem::path& readFirst = {}) {
    AppConfig config;
    config.workingFolder = folder.path().toStdString();
    config.openWebPages = false;
    config.viewSettingsFile = folder.filePath(QStringLiteral("views.ini")).toStdString();
    config.preferencesFile = folder.filePath(QStringLiteral("window.ini"));
    config.oldPreferencesFile = folder.filePath(QStringLiteral("old-window.ini"));
    config.recentShopsFile = folder.filePath(QStringLiteral("shops.ini"));
    config.useTray = false;
    config.reportSaveFailure = [](const QString&) {};

    const Clock::time_point start = Clock::now();
    BusyStretches busy(start);
    FirstPaint painted;
    std::optional<Clock::time_point> listsIn;
    auto app = std::make_unique<Application>(std::move(config));
    if (!readFirst.empty()) {
        loadList(*app->purchases(), readFirst / kPurchaseListFile);
        loadList(*app->sales(), readFirst / kSalesListFile);
    }
    auto window = std::make_unique<MainWindow>(*app);
    window->installEventFilter(&painted);
    QObject::connect(window.get(), &MainWindow::listsLoaded, [&] { listsIn = Clock::now(); });
    window->resize(1366, 740);
    window->show();
    while (!painted.done || !listsIn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    StartTimes times{msSince(start, *painted.done), msSince(start, *listsIn), busy.longestMs()};
    window.reset(); // saves the lists unchanged; not timed
    app.reset();
    return times;
}

double g_emptyFirstPaintMs = 0;

void BM_StartWindow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    writeShop(folder.path().toStdString(), rows);
    startOnce(folder); // the first start of the process pays for fonts and styles: not counted
    StartTimes sum;
    double longestBusyMs = 0;
    for (auto _ : state) {
        const StartTimes times = startOnce(folder);
        state.SetIterationTime(times.firstPaintMs / 1000.0);
        sum.firstPaintMs += times.firstPaintMs;
        sum.listsInMs += times.listsInMs;
        longestBusyMs = std::max(longestBusyMs, times.longestBusyMs);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["first_paint_ms"] = sum.firstPaintMs / runs;
    state.counters["lists_in_ms"] = sum.listsInMs / runs;
    state.counters["longest_busy_ms"] = longestBusyMs;
    if (rows == 0)
        g_emptyFirstPaintMs = sum.firstPaintMs / runs;
    else if (g_emptyFirstPaintMs > 0)
        state.counters["ratio_vs_empty"] = sum.firstPaintMs / runs / g_emptyFirstPaintMs;
}
// The empty shop first: it is the others' baseline.
BENCHMARK(BM_StartWindow)
    ->Arg(0)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The plain alternative: both lists read before the window is made, on its thread.
void BM_StartWindowAfterReadingLists(benchmark::State& state) {
    QTemporaryDir shop;
    QTemporaryDir windowFolder;
    writeShop(shop.path().toStdString(), static_cast<int>(state.range(0)));
    double firstPaintMs = 0;
    double longestBusyMs = 0;
    for (auto _ : state) {
        const StartTimes times = startOnce(windowFolder, shop.path().toStdString());
        state.SetIterationTime(times.firstPaintMs / 1000.0);
        firstPaintMs += times.firstPaintMs;
        longestBusyMs = std::max(longestBusyMs, times.longestBusyMs);
    }
    firstPaintMs /= static_cast<double>(state.iterations());
    state.counters["first_paint_ms"] = firstPaintMs;
    state.counters["longest_busy_ms"] = longestBusyMs;
    if (g_emptyFirstPaintMs > 0)
        state.counters["ratio_vs_empty"] = firstPaintMs / g_emptyFirstPaintMs;
}
BENCHMARK(BM_StartWindowAfterReadingLists)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
} // namespace dropship

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
