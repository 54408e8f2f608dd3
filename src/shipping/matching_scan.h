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

// What one shipping attempt came to.
enum class ShipResult {
    NotAttempted, // the carrier is not one the consign page knows: nothing was opened or written
    Shipped,      // the marketplace showed the shipment
    Failed,       // it did not, after every check
    JobEnded,     // a stop, or the marketplace asking for a verification code: the run ends here
    OrderHeld,    // the shipping journal holds the order back (shipped already, or its outcome unknown):
                  // nothing was submitted or written, and no other pair of the order is tried
};

using PairShipper = std::function<ShipResult(const ShippingPair&)>;

struct ScanResult {
    bool pairFound = false;
    bool jobEnded = false;
};

// Pairs the sales row with the purchase rows present when the scan starts (rows appended meanwhile
// wait for the next sales row), in list order, and ships each pair. The sales cells are read once.
// Once an attempt has shipped the order, the scan ends: a second attempt for the same order could
// only ship it twice or overwrite the texts of the shipment that the marketplace holds. After a
// failed attempt it goes on with the next pair.
//
// The purchase cells are read as they are when the scan reaches them, so rows filled in or
// appended between attempts are seen exactly as a scan of the whole list row by row would see them.
ScanResult shipMatchingPurchases(const OrderList& sales, const OrderList& purchases, RowId salesRow,
                                 PurchaseIndex& index, const PairShipper& ship);

// The same, by reading every purchase row in turn: the reference the indexed scan must agree with.
ScanResult shipMatchingPurchasesLinear(const OrderList& sales, const OrderList& purchases, RowId salesRow,
                                       const PairShipper& ship);

// Index of the first purchase row, in list order, to the same recipient as the sales row (no
// waybill number or order times required); none when there is none. Row 0 (no sales row) reads as
// empty cells.
std::optional<int> firstRecipientMatch(const OrderList& sales, const OrderList& purchases, RowId salesRow);

} // namespace dropship
