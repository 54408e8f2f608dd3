// A batch run's own cost per shipped order: the batch job ships orders on the simulator's consign
// page in a real hidden view, with the real pacing (scale 1). The pauses the shipping rules impose
// on an order that succeeds at the first check are 3.5 s (2000 ms after opening, 1500 ms before the
// check); everything above is the run's own cost (page loads, the driver's calls, the check).
// Goal: ratio (time per shipped order / 3.5 s) at most 1.15.

#include "../../tests/shipping/web_view_shipping.h"
#include "shipping/batch_shipping.h"

#include <QApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace dropship {
namespace {

constexpr int kOrdersPerRun = 3;
constexpr double kImposedSeconds = 3.5;

void BM_BatchRunPerShippedOrder(benchmark::State& state) {
    test::WebViewShipping ship(1.0);
    if (!ship.logIn()) {
        state.SkipWithError("no session in the browser");
        return;
    }
    int run = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ship.sales.clear();
        ship.purchases.clear();
        for (int order = 0; order < kOrdersPerRun; ++order)
            ship.addPair(std::to_string(7000000 + run * 100 + order),
                         "YT" + std::to_string(run * 100 + order));
        const std::size_t before = ship.consign.shipments().size();
        ++run;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        JobGate gate;
        test::onJobThread([&] {
            JobContext job = ship.context(gate);
            const ConsignTools tools = ship.tools();
            batchShipJob(job, [&](const ShippingPair& pair) { return shipOnConsignPage(job, tools, pair); });
            return true;
        });
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ship.consign.shipments().size() != before + kOrdersPerRun)
            state.SkipWithError("not every order was shipped");
    }
    const double perOrder = total / (static_cast<double>(state.iterations()) * kOrdersPerRun);
    state.counters["ratio"] = perOrder / kImposedSeconds;
    state.counters["per_order_ms"] = perOrder * 1000;
}
BENCHMARK(BM_BatchRunPerShippedOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
} // namespace dropship

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
