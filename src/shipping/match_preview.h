#pragma once
// 预览匹配: what a batch run would do now, without shipping. Every sales row with the pairs the
// batch run's own scan finds for it (the same shipMatchingPurchases over the same purchase index,
// its shipper replaced by a recorder), the checks the run makes before each submission, or why it
// has none; and the cases worth a look before shipping: one purchase, or one waybill number,
// paired with several orders, one order with several purchases, a masked purchase name that fits
// several purchases, and the risks of each pair's waybill.

#include "model/order_list.h"
#include "shipping/carrier_table.h"
#include "shipping/waybill_checks.h"

#include <functional>
#include <string>
#include <vector>

namespace dropship {

class ShippingJournal;

enum class PreviewStatus {
    WouldShip,         // a pair whose carrier the consign page knows, passing the checks: the run submits it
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
    Held,              // every pair the run could submit is held by the checks before submission
};

// The text the preview window shows for a status (UTF-8). CarrierNotInTable and Held are followed
// by the carrier's name or the reason in the table's lines.
const char* previewStatusText(PreviewStatus status);
// What the preview's lines say of a row's status (UTF-8): previewStatusText, and for an order the
// checks before submission hold, what they said of its first held pair ("被拦下：<reason>").
std::string previewReasonText(PreviewStatus status, WaybillHold hold);

struct PreviewPair {
    RowId purchase = 0;
    std::string purchaseOrder; // purchase 订单号
    std::string waybill;
    std::string carrier;
    std::string carrierCode;              // empty: not in the carrier table
    WaybillHold hold = WaybillHold::None; // the run would hold this pair
    unsigned risks = 0;                   // WaybillRisk bits
    bool firstSubmitted = false;          // the pair the run submits first for this order
};

struct PreviewRow {
    RowId sales = 0;
    std::string orderNumber;
    std::string recipient;
    PreviewStatus status = PreviewStatus::NoPurchase;
    std::vector<PreviewPair> pairs;             // in the order the run tries them
    bool purchaseSharedWithOtherOrders = false; // a pair's purchase also pairs with another order
    bool waybillSharedWithOtherOrders = false;  // a pair's waybill number (on any purchase row) also
                                                // pairs with another order
    bool severalPurchases = false;              // more than one pair
    bool maskedNameFitsSeveral = false;         // a paired purchase's name is masked ("*") and more than one
                                                // purchase goes to the recipient

    // Whether the row itself is flagged, or the pair the run submits first has risks.
    bool risky() const;
    // The hold of the row's first held pair; None when the checks hold none.
    WaybillHold firstHold() const;
};

// Told after every sales row with the rows done and the rows to do; false ends the preview there
// (its rows are then incomplete and worth nothing).
using PreviewProgress = std::function<bool(int done, int total)>;

// The lists as they are now; journal may be null (no journal is then consulted). The journal is
// read once.
std::vector<PreviewRow> previewMatches(const OrderList& sales, const OrderList& purchases,
                                       ShippingJournal* journal,
                                       const CarrierTable& carriers = CarrierTable::builtIn(),
                                       const PreviewProgress& progress = {});

// What the run is about to do, as the confirmation before a run started by hand tells it: the
// orders it takes up (those it submits and those the checks hold), of which risky and held.
struct PreviewCounts {
    int orders = 0;
    int risky = 0;
    int held = 0;
    bool operator==(const PreviewCounts&) const = default;
};
PreviewCounts previewCounts(const std::vector<PreviewRow>& rows);
// "将提交 N 单（其中 K 单有风险，H 单被拦下）" (UTF-8).
std::string confirmationText(const PreviewCounts& counts);

// The preview's columns (UTF-8 captions) and its lines: one per pair, a row without pairs as one
// line with its reason; GBK cells in the order of the captions.
const std::vector<std::string>& previewColumnCaptions();
std::vector<std::vector<std::string>> previewTable(const std::vector<PreviewRow>& rows);
// Columns of previewTable's lines.
inline constexpr int kPreviewResultColumn = 2;
inline constexpr int kPreviewCarrierColumn = 5;
inline constexpr int kPreviewCodeColumn = 6;
inline constexpr int kPreviewRiskColumn = 8; // empty when none
inline constexpr int kPreviewHoldColumn = 9; // why the run would hold the pair; empty when it would not
// The beginning of the result of a line whose carrier the table lacks (UTF-8): "快递公司不在表中：".
const char* carrierNotInTablePrefix();

} // namespace dropship
