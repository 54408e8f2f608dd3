#pragma once
// The scan that pairs one sales row with the purchase rows and ships each pair, and the search
// manual shipping uses.

#include "model/order_list.h"

#include <functional>
#include <optional>
#include <string>

namespace dropship {

class PurchaseIndex;

// One sales order and the purchase that fulfils it, with the texts shipping needs, read from the
// two rows when the pair was found.
struct ShippingPair {
    RowId sales = 0;
    RowId purchase = 0;
    std::string orderNumber; // sales 订单号
    std::string waybill;     // purchase 快递单号
    std::string carrier;     // purchase 快递公司
};

// What one shipping attempt came to. The scan of an order goes on to its next pair only after
// NotAttempted, PairHeld and Failed: every other result names what the marketplace holds, or that it is not
// known yet, and a further submission could ship the order twice.
enum class ShipResult {
    NotAttempted, // the carrier is not one the consign page knows: nothing was opened or written
    Shipped,      // our press, and the page showed the shipment (at once, or when looked at again)
    Failed,       // not shipped: no confirm button was pressed, or the page later showed the press refused
    Unconfirmed,  // pressed, and the checks never saw the shipment: looked at again before anything more
    FoundShipped, // the page showed the order shipped without this press, by hand or by another tool
    Closed,       // the page showed the trade closed: it cannot be shipped
    JobEnded,     // a stop, the log-in page, or the marketplace asking for a verification code
    OrderHeld,    // the shipping journal holds the order back (shipped already): nothing was submitted
    PairHeld,     // the checks before submission held this pair (its waybill cannot be right): not submitted
};

using PairShipper = std::function<ShipResult(const ShippingPair&)>;

struct ScanResult {
    bool pairFound = false;
    bool jobEnded = false;
    std::optional<ShipResult> last; // the last pair's result; none when no pair was found
    RowId lastPurchase = 0;         // the purchase row of that pair
};

// Pairs the sales row with the purchase rows present when the scan starts (rows appended meanwhile
// wait for the next sales row), in list order, and ships each pair. The sales cells are read once.
// Once an attempt has shipped the order, the scan ends: a second attempt for the same order could
// only ship it twice or overwrite the texts of the shipment that the marketplace holds. After a
// failed attempt it goes on with the next pair. With resumeAfter, the scan starts after that
// purchase row (the pair looked at again), as if it had just gone on from it; a row no longer in
// the list lets it start from the first.
//
// The purchase cells are read as they are when the scan reaches them, so rows filled in or
// appended between attempts are seen exactly as a scan of the whole list row by row would see them.
ScanResult shipMatchingPurchases(const OrderList& sales, const OrderList& purchases, RowId salesRow,
                                 PurchaseIndex& index, const PairShipper& ship, RowId resumeAfter = 0);

// The same, by reading every purchase row in turn: the reference the indexed scan must agree with.
ScanResult shipMatchingPurchasesLinear(const OrderList& sales, const OrderList& purchases, RowId salesRow,
                                       const PairShipper& ship);

// Index of the first purchase row, in list order, to the same recipient as the sales row (no
// waybill number or order times required); none when there is none. Row 0 (no sales row) reads as
// empty cells.
std::optional<int> firstRecipientMatch(const OrderList& sales, const OrderList& purchases, RowId salesRow);

} // namespace dropship
