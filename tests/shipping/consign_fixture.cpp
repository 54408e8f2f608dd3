/*
 * Prepares the consign fixture and builds the sales–purchase row pairs the shipping tests hand to
 * the job. SetUp wires the consign page into the sales fixture's server and clock. addPair fills
 * both lists, and pairOf reads the cells back into the pair the job takes.
 */
#include "consign_fixture.h"

#include "fake_consign_site.h"

namespace dropship::test {
// The base SetUp runs first because the server, client and endpoints used below come from it; the
// pacer then waits on this fixture's manual clock, the same one the consign state reads.
void ConsignSimTest::SetUp() {
    SalesSimTest::SetUp();
    pacer.clock = &clock;
    sim::installConsignRoutes(server, consign);
    site = fakeConsignSite(consign, http, endpoints.consign);
}

std::pair<RowId, RowId> ConsignSimTest::addPair(const std::string& orderNumber, const std::string& waybill,
                                                const char* carrier, const char* name, const char* mobile) {
    const RowId sale = sales.appendRow().id;
    sales.setCell(sale, SalesColumn::OrderNumber, orderNumber);
    sales.setCell(sale, SalesColumn::OrderTime, "2024-05-01 10:00:00");
    // The lists hold GBK, so names and carriers are converted; the order number, mobile and
    // waybill are ASCII and stored as given.
    sales.setCell(sale, SalesColumn::Recipient, utf8ToGbk(name));
    sales.setCell(sale, SalesColumn::Mobile, mobile);
    const RowId purchase = purchases.appendRow().id;
    purchases.setCell(purchase, PurchaseColumn::OrderTime, "2024-05-02 10:00:00");
    purchases.setCell(purchase, PurchaseColumn::Recipient, utf8ToGbk(name));
    purchases.setCell(purchase, PurchaseColumn::Mobile, mobile);
    purchases.setCell(purchase, PurchaseColumn::WaybillNumber, waybill);
    purchases.setCell(purchase, PurchaseColumn::Carrier, utf8ToGbk(carrier));
    return {sale, purchase};
}

// The pair is read from the cells as they stand now, so the carrier is the GBK text the carrier
// lookup takes.
ShippingPair ConsignSimTest::pairOf(RowId sale, RowId purchase) const {
    return {sale, purchase, sales.cell(sale, SalesColumn::OrderNumber),
            purchases.cell(purchase, PurchaseColumn::WaybillNumber),
            purchases.cell(purchase, PurchaseColumn::Carrier)};
}

} // namespace dropship::test
