#pragma once
// Shipping against the simulator's consign page over real sockets: a logged-in libcurl client, the
// two lists, recorded notices and waits, and a browser (the fake one here, the real hidden view in
// the window tests) whose confirm button submits to the simulator as the page's script does.

#include "../sales/sales_sim_fixture.h"
#include "clock/manual_clock.h"
#include "fake_consign_site.h"
#include "fake_page_driver.h"
#include "shipping/consign_attempts.h"
#include "shipping/consign_shipping.h"
#include "sim/routes/consign_routes.h"

namespace dropship::test {

// The sales fixture's simulator, client, lists, notices and pacer, with the consign page beside
// the sales routes.
class ConsignSimTest : public SalesSimTest {
  protected:
    void SetUp() override;
    void TearDown() override { server.stop(); } // before the consign state goes

    ConsignTools tools(ShippingJournal* journal = nullptr) {
        return {driver, browser, http, endpoints.consign, attempts, journal, clock};
    }

    // A sales row and a purchase row to the same recipient, the purchase a day later.
    std::pair<RowId, RowId> addPair(const std::string& orderNumber, const std::string& waybill,
                                    const char* carrier = "圆通速递", const char* name = "张三",
                                    const char* mobile = "13800001111");
    ShippingPair pairOf(RowId sale, RowId purchase) const;
    std::string salesText(RowId row, int column) const { return gbkToUtf8(sales.cell(row, column)); }
    std::string purchaseText(RowId row, int column) const { return gbkToUtf8(purchases.cell(row, column)); }

    // The time of the marketplace and of the journal, moved on by the job's waits (which take no time).
    ManualClock clock{ManualClock::Sleeps::Advance};
    sim::ConsignSimState consign{clock};
    ConsignAttemptCount attempts;
    FakeBrowser::Site site;
    FakeBrowser browser{[this](const std::string& url) { return site(url); }};
    FakePageDriver driver;
    // Notices shown when the job enabled its start button, one entry per enabling.
    std::vector<std::size_t>& enabledAfterNotices = noticesBeforeStartEnabled;
};

} // namespace dropship::test
