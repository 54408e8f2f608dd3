#pragma once
// 预览匹配: what a batch run would do now, without shipping. Every sales row with the pairs the
// batch run's own scan finds for it (the same shipMatchingPurchases over the same purchase index,
// its shipper replaced by a recorder), or why it has none, and the cases worth a look before
// shipping: one purchase paired with several orders, one order with several purchases, a masked
// purchase name that fits several purchases.

#include "model/order_list.h"

#include <functional>
#include <string>
#include <vector>

namespace dropship {

class ShippingJournal;

enum class PreviewStatus {
    WouldShip,         // a pair whose carrier the consign page knows: the run would submit it
    NoRecipient,       // not a candidate: no recipient
    InvalidOrderTime,  // the sale's time is not a full date-time: never paired
    HasCarrier,        // not a candidate: it has a carrier already (shipped)
    NoPurchase,        // no purchase to the same recipient
    NoWaybill,         // purchases to the recipient, none with a waybill number
    PurchaseNotLater,  // purchases with a waybill number, none placed after the sale
    CarrierNotInTable, // pairs, but no carrier the consign page knows
    InJournal,         // the shipping journal shows the order shipped
    OutcomeUnknown,    // the journal holds an attempt whose outcome was never learned: checked first
    Closed,            // the journal holds the trade closed
};

// The text the preview window shows for a status (UTF-8).
const char* previewStatusText(PreviewStatus status);

struct PreviewPair {
    RowId purchase = 0;
    std::string purchaseOrder; // purchase 订单号
    std::string waybill;
    std::string carrier;
    std::string carrierCode;     // empty: not in the carrier table
    bool firstSubmitted = false; // the pair the run submits first for this order
};

struct PreviewRow {
    RowId sales = 0;
    std::string orderNumber;
    std::string recipient;
    PreviewStatus status = PreviewStatus::NoPurchase;
    std::vector<PreviewPair> pairs;             // in the order the run tries them
    bool purchaseSharedWithOtherOrders = false; // a pair's purchase also pairs with another order
    bool severalPurchases = false;              // more than one pair
    bool maskedNameFitsSeveral = false;         // a paired purchase's name is masked ("*") and more than one
                                                // purchase goes to the recipient
};

// Told after every sales row with the rows done and the rows to do; false ends the preview there
// (its rows are then incomplete and worth nothing).
using PreviewProgress = std::function<bool(int done, int total)>;

// The lists as they are now; journal may be null (no journal is then consulted).
std::vector<PreviewRow> previewMatches(const OrderList& sales, const OrderList& purchases,
                                       ShippingJournal* journal, const PreviewProgress& progress = {});

// The preview's columns (UTF-8 captions) and its lines: one per pair, a row without pairs as one
// line with its reason; GBK cells in the order of the captions.
const std::vector<std::string>& previewColumnCaptions();
std::vector<std::vector<std::string>> previewTable(const std::vector<PreviewRow>& rows);
// The column of the risks in previewTable's lines (empty when none).
inline constexpr int kPreviewRiskColumn = 8;

} // namespace dropship
