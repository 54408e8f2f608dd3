#pragma once
// The purchase jobs against the simulator over real sockets: the sales fixture's logged-in client,
// lists, recorded notices and recording pacer, with the purchase routes installed as well.

#include "../sales/sales_sim_fixture.h"
#include "sim/routes/purchase_routes.h"

namespace dropship::test {

class PurchaseSimTest : public SalesSimTest {
  protected:
    void SetUp() override {
        sim::installPurchaseRoutes(server, purchaseState);
        SalesSimTest::SetUp();
    }
    // The server goes before the state its routes use.
    void TearDown() override { server.stop(); }

    // The purchase tab's inputs: its two date boxes and its 1688 check box.
    static JobInputs tabInputs(std::string start, std::string end, bool includeWholesale = false) {
        JobInputs inputs;
        inputs.startTime = std::move(start);
        inputs.endTime = std::move(end);
        inputs.includeWholesale = includeWholesale;
        return inputs;
    }

    // The cells of a purchase row as UTF-8.
    std::vector<std::string> purchaseRow(int row) const {
        std::vector<std::string> cells;
        for (const std::string& cell : purchases.rowCells(row))
            cells.push_back(gbkToUtf8(cell));
        return cells;
    }
    std::string purchaseCell(int row, int column) const { return gbkToUtf8(purchases.cell(row, column)); }

    // The recorded requests to one path, in order.
    std::vector<sim::Request> requestsTo(std::string_view path) const {
        std::vector<sim::Request> found;
        for (const sim::Request& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    // The wholesale site's host name, on its own cookie domain.
    std::string wholesaleHostName() const {
        const std::string origin = endpoints.wholesaleTrade.substr(std::string_view("http://").size());
        return origin.substr(0, origin.find(':'));
    }

    sim::PurchaseSimState purchaseState; // outlives the server, whose routes use it
};

} // namespace dropship::test
