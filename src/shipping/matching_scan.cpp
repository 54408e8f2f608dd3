#include "shipping/matching_scan.h"

#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"

namespace dropship {
namespace {

ShippingPair readPair(const OrderList& sales, const OrderList& purchases, RowId salesRow, RowId purchase) {
    return {salesRow, purchase, sales.cell(salesRow, SalesColumn::OrderNumber),
            purchases.cell(purchase, PurchaseColumn::WaybillNumber),
            purchases.cell(purchase, PurchaseColumn::Carrier)};
}

// The pair the row-by-row scan would find next: the shippable candidate with the lowest present
// index after `after` and below `limit`.
RowId nextPair(const SalesRecipient& recipient, const OrderList& purchases, const PurchaseIndex& index,
               int after, int limit, int& foundIndex) {
    RowId best = 0;
    foundIndex = limit;
    for (const RowId candidate : index.candidates(recipient)) {
        const int position = purchases.rowIndex(candidate);
        if (position <= after || position >= foundIndex)
            continue;
        if (isShippablePair(recipient, purchases, candidate)) {
            best = candidate;
            foundIndex = position;
        }
    }
    return best;
}

// Ships one pair; whether the scan goes on to the next one.
bool shipAndGoOn(const PairShipper& ship, const ShippingPair& pair, ScanResult& result) {
    result.pairFound = true;
    const ShipResult shipped = ship(pair);
    result.last = shipped;
    result.lastPurchase = pair.purchase;
    result.jobEnded = shipped == ShipResult::JobEnded;
    return shipped == ShipResult::NotAttempted || shipped == ShipResult::Failed;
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
        const RowId purchase = nextPair(recipient, purchases, index, after, limit, position);
        if (purchase == 0)
            return result;
        if (!shipAndGoOn(ship, readPair(sales, purchases, salesRow, purchase), result))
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
