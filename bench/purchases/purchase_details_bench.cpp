// The detail query's own cost per row: the request to the local simulator over loopback, the
// patterns and the cell writes, with the pacing scaled to zero, against the 600 ms the marketplace
// pacing asks for each row. Goal: ratio (time per row / 600 ms) under 0.01, so that the pacing is
// the only thing a user waits for.

#include "jobs/job_context.h"
#include "jobs/scaled_pacer.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "purchases/purchase_details.h"
#include "sim/routes/purchase_routes.h"
#include "sim/sim_server.h"
#include "text/gbk.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace dropship {
namespace {

// These counts build the simulator's pages, the rows fill appends, the completion check and the
// per-row divisor alike.
constexpr int kTaobaoRows = 40;
constexpr int kWholesaleRows = 20; // half of them on the new-step page: two requests
constexpr double kPacingPerRowSeconds = 0.6;

// All three calls have empty bodies, so any notice raised during the query shows nothing.
class SilentNotices : public Notices {
  public:
    void information(const std::string&, std::stop_token) override {}
    void reminder(const std::string&, std::stop_token) override {}
    void setClipboardText(const std::string&, std::stop_token) override {}
};

struct Marketplace {
    Marketplace() {
        for (int i = 0; i < kTaobaoRows; ++i) {
            // Trace page i is keyed by the string of i, the same tId that fill puts into row i's
            // trace address.
            state.setTracePage(std::to_string(i),
                               {.address = "浙江省 杭州市 西湖区 文三路" + std::to_string(i) + "号",
                                .postcode = "310000",
                                .name = "张*",
                                .mobile = "138****1111",
                                .mailNo = "8800" + std::to_string(i),
                                .cpName = "圆通速递"});
        }
        for (int i = 0; i < kWholesaleRows; ++i) {
            // Odd i sets newStep: 10 of the 20 orders, the ones counted above as taking two
            // requests.
            state.setWholesaleDetail(orderNumber(i), {.name = "李*",
                                                      .address = "江苏省 南京市 鼓楼区 中山路2号",
                                                      .mobile = "86-139****2222",
                                                      .phone = "",
                                                      .billNo = "3101" + std::to_string(i),
                                                      .carrier = "韵达快递",
                                                      .spans = true,
                                                      .newStep = i % 2 == 1});
        }
        sim::installPurchaseRoutes(server, state);
        server.start();
        // Logs in once through the client the benchmark queries with, so whatever cookies it gets
        // stay in cookies for every iteration.
        http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=bench&password=x");
    }
    // Example: i 7 gives 1688000000000007; the simulator and fill both use it, so each row names a
    // simulated order.
    static std::string orderNumber(int i) { return std::to_string(1688000000000000LL + i); }

    // Rows 0 to 39 are trace rows and rows 40 to 59 wholesale rows. The source cells are converted
    // to GBK, like the rest of the list's text.
    void fill(OrderList& purchases) const {
        const std::string taobao = utf8ToGbk("淘宝");
        const std::string wholesale = utf8ToGbk("阿里");
        for (int i = 0; i < kTaobaoRows; ++i) {
            const RowId row = purchases.appendRow().id;
            purchases.setCell(row, PurchaseColumn::Source, taobao);
            purchases.setCell(row, PurchaseColumn::TraceAddress,
                              server.endpoints().logisticsTrace +
                                  "/trace/trace_detail.htm?tId=" + std::to_string(i) + "&userId=1");
        }
        for (int i = 0; i < kWholesaleRows; ++i) {
            const RowId row = purchases.appendRow().id;
            purchases.setCell(row, PurchaseColumn::Source, wholesale);
            purchases.setCell(row, PurchaseColumn::OrderNumber, orderNumber(i));
        }
    }

    // Members are built in declaration order: state before server (both used in the constructor
    // body), cookies before http, which binds to them.
    sim::PurchaseSimState state;
    sim::SimServer server;
    CookieStore cookies;
    CurlHttpClient http{cookies};
};

void BM_PurchaseDetailsPerRow(benchmark::State& state) {
    // Static, so the simulator starts and logs in once per program.
    static Marketplace marketplace;
    const Endpoints endpoints = marketplace.server.endpoints();
    SilentNotices notices;
    // Pacing scaled to zero leaves only the query's own work, which is compared against 600 ms
    // below.
    ScaledPacer pacer(0.0);
    double seconds = 0;
    for (auto _ : state) {
        // Lists and job are rebuilt with timing paused, so every query starts from empty detail
        // cells.
        state.PauseTiming();
        OrderList purchases(PurchaseColumn::Count);
        OrderList sales(SalesColumn::Count);
        marketplace.fill(purchases);
        JobGate gate;
        JobContext job(gate, notices, pacer, purchases, sales, {}, {});
        state.ResumeTiming();
        // Measured in wall time, since the query waits on loopback I/O; it covers only
        // queryPurchaseDetails.
        const auto start = std::chrono::steady_clock::now();
        queryPurchaseDetails(endpoints, marketplace.http, job);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Rows are indexed from 0: kTaobaoRows - 1 is the last trace row, and the other index is
        // the last wholesale row.
        if (purchases.cell(kTaobaoRows - 1, PurchaseColumn::WaybillNumber).empty() ||
            purchases.cell(kTaobaoRows + kWholesaleRows - 1, PurchaseColumn::Carrier).empty())
            state.SkipWithError("rows were not completed");
        state.ResumeTiming();
    }
    // Example: 1.2 s over one iteration and 60 rows gives 20 ms per row and a ratio of about
    // 0.033.
    const double perRow = seconds / static_cast<double>(state.iterations()) / (kTaobaoRows + kWholesaleRows);
    state.counters["ratio"] = perRow / kPacingPerRowSeconds;
    state.counters["row_ms"] = perRow * 1000;
}
// Runs for at least 2 s of real time, each iteration being one whole 60-row query.
BENCHMARK(BM_PurchaseDetailsPerRow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
