#include "shipping/matching_scan.h"

#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"

#include <algorithm>

namespace dropship {
namespace {

ShippingPair readPair(const OrderList& sales, const OrderList& purchases, RowId salesRow, RowId purchase) {
    return {salesRow, purchase, sales.cell(salesRow, SalesColumn::OrderNumber),
            purchases.cell(purchase, PurchaseColumn::WaybillNumber),
            purchases.cell(purchase, PurchaseColumn::Carrier)};
}

// The pair the row-by-row scan would find next: the shippable candidate with the lowest present
// index after `after` and below `limit`, its present cells checked (the index's facts may be a
// refresh old). Row ids rise with the index, so the two bounds become the ids of the rows now at
// them: two look-ups a pair, none a candidate. A candidate's cells are checked, and the pair's
// waybill and carrier read, in one look at its row: every look-up is a search of the whole list.
// position receives the pair's index; 0 when there is none.
RowId nextPair(const SalesRecipient& recipient, const OrderList& purchases, const PurchaseIndex& index,
               int after, int limit, int& position, std::string& waybill, std::string& carrier) {
    const int count = purchases.rowCount();
    if (after + 1 >= std::min(limit, count))
        return 0;
    const RowId afterRow = after < 0 ? 0 : purchases.rowId(after);
    const RowId beforeRow = limit < count ? purchases.rowId(limit) : 0;
    const RowId found = index.nextPair(recipient, afterRow, beforeRow, [&](RowId candidate) {
        bool shippable = false;
        purchases.visitRow(candidate, [&](const PackedRow& cells) {
            const std::string_view rowWaybill = cells.cell(PurchaseColumn::WaybillNumber);
            shippable = isShippablePair(recipient, cells.cell(PurchaseColumn::Recipient),
                                        cells.cell(PurchaseColumn::Mobile), rowWaybill,
                                        cells.cell(PurchaseColumn::OrderTime));
            if (shippable) {
                waybill = rowWaybill;
                carrier = cells.cell(PurchaseColumn::Carrier);
            }
        });
        return shippable;
    });
    position = found == 0 ? -1 : purchases.rowIndex(found);
    return position < 0 ? 0 : found;
}

// Ships one pair; whether the scan goes on to the next one.
bool shipAndGoOn(const PairShipper& ship, const ShippingPair& pair, ScanResult& result) {
    result.pairFound = true;
    const ShipResult shipped = ship(pair);
    result.last = shipped;
    result.lastPurchase = pair.purchase;
    result.jobEnded = shipped == ShipResult::JobEnded;
    return shipped == ShipResult::NotAttempted || shipped == ShipResult::PairHeld ||
           shipped == ShipResult::Failed;
}

} // namespace

ScanResult shipMatchingPurchases(const OrderList& sales, const OrderList& purchases, RowId salesRow,
                                 PurchaseIndex& index, const PairShipper& ship, RowId resumeAfter) {
    const SalesRecipient recipient = SalesRecipient::read(sales, salesRow);
    const int limit = purchases.rowCount();
    ScanResult result;
    int after = resumeAfter == 0 ? -1 : purchases.rowIndex(resumeAfter);
    for (;;) {
        index.refresh();
        int position = -1;
        std::string waybill;
        std::string carrier;
        const RowId purchase =
            nextPair(recipient, purchases, index, after, limit, position, waybill, carrier);
        if (purchase == 0)
            return result;
        const ShippingPair pair{salesRow, purchase, sales.cell(salesRow, SalesColumn::OrderNumber),
                                std::move(waybill), std::move(carrier)};
        if (!shipAndGoOn(ship, pair, result))
            return result;
        after = position;
    }
}

ScanResult shipMatchingPurchasesLinear(const OrderList& sales, const OrderList& purchases, RowId salesRow,
                                       const PairShipper& ship) {
    const SalesRecipient recipient = SalesRecipient::read(sales, salesRow);
    const int limit = purchases.rowCount();
    ScanResult result;
    for (int position = 0; position < limit; ++position) {
        const RowId purchase = purchases.rowId(position);
        if (purchase == 0 || !isShippablePair(recipient, purchases, purchase))
            continue;
        if (!shipAndGoOn(ship, readPair(sales, purchases, salesRow, purchase), result))
            return result;
    }
    return result;
}

std::optional<int> firstRecipientMatch(const OrderList& sales, const OrderList& purchases, RowId salesRow) {
    const SalesRecipient recipient = SalesRecipient::read(sales, salesRow);
    std::optional<int> found;
    int position = 0;
    // One pass with the list held: the answer is the list as it is at one moment.
    purchases.forEachRow([&](const PackedRow& row) {
        if (!found && recipientMatches(recipient, row.cell(PurchaseColumn::Recipient),
                                       row.cell(PurchaseColumn::Mobile)))
            found = position;
        ++position;
    });
    return found;
}

} // namespace dropship
