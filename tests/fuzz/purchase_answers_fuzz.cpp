// Answers of the two purchase lists, any bytes: a Taobao page that is not the orders JSON gives no
// order, every trace address is the trace page on the trace host, and the rows the fetch appends
// from either list (Taobao JSON, 1688 page) survive a save and a load of the list whole.

#include "fuzz_support.h"
#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "list_file_oracle.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "purchases/taobao_purchases.h"
#include "purchases/wholesale_purchases.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const std::string traceOrigin = "http://trace.sim.localhost:8080";

    const TaobaoPage page = readTaobaoPage(answer, traceOrigin);
    check(page.isJson || page.orders.empty(), "orders from an answer that is not JSON");
    OrderList purchases(PurchaseColumn::Count);
    JobGate gate;
    JobList rows(purchases, gate);
    for (const TaobaoOrder& order : page.orders) {
        check(order.traceAddress.starts_with(traceOrigin + "/trace/trace_detail.htm?tId="),
              "a trace address off the trace page", order.traceAddress);
        std::array<std::string_view, PurchaseColumn::Count> cells{};
        cells[PurchaseColumn::OrderNumber] = order.number;
        cells[PurchaseColumn::ItemTitle] = order.title;
        cells[PurchaseColumn::OrderTime] = order.created;
        cells[PurchaseColumn::TraceAddress] = order.traceAddress;
        check(rows.appendRow(cells, PurchaseColumn::No).has_value(), "an order row was not appended");
    }
    for (const WholesaleOrder& order : wholesaleOrdersOnPage(answer)) {
        std::array<std::string_view, PurchaseColumn::Count> cells{};
        cells[PurchaseColumn::OrderNumber] = order.number;
        cells[PurchaseColumn::OrderTime] = order.time;
        check(rows.appendRow(cells, PurchaseColumn::No).has_value(), "an order row was not appended");
    }
    for (int row = 0; row < purchases.rowCount(); ++row)
        for (const std::string& cell : purchases.rowCells(row))
            check(cell.find('\0') == std::string::npos, "an order cell holds a NUL byte", cell);
    checkSaveThenLoad(purchases, scratchFolder() / "purchases.txt");
    return 0;
}
