#include "shipping/match_preview.h"

#include "model/order_columns.h"
#include "shipping/carrier_table.h"
#include "shipping/matching_scan.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

#include <unordered_map>

namespace dropship {
namespace {

// Why a candidate with no pair has none, from the purchases to its recipient.
PreviewStatus reasonWithoutPair(const SalesRecipient& recipient, const OrderList& purchases,
                                const PurchaseIndex& index) {
    bool withWaybill = false;
    int toRecipient = 0;
    for (const RowId candidate : index.candidates(recipient)) {
        const std::string mobile = purchases.cell(candidate, PurchaseColumn::Mobile);
        if (!recipientMatches(recipient, purchases.cell(candidate, PurchaseColumn::Recipient), mobile))
            continue;
        ++toRecipient;
        withWaybill = withWaybill || !purchases.cell(candidate, PurchaseColumn::WaybillNumber).empty();
    }
    if (toRecipient == 0)
        return PreviewStatus::NoPurchase;
    return withWaybill ? PreviewStatus::PurchaseNotLater : PreviewStatus::NoWaybill;
}

int purchasesToRecipient(const SalesRecipient& recipient, const OrderList& purchases,
                         const PurchaseIndex& index) {
    int count = 0;
    for (const RowId candidate : index.candidates(recipient))
        count += recipientMatches(recipient, purchases.cell(candidate, PurchaseColumn::Recipient),
                                  purchases.cell(candidate, PurchaseColumn::Mobile));
    return count;
}

PreviewRow previewRow(const OrderList& sales, const OrderList& purchases, RowId row, PurchaseIndex& index,
                      ShippingJournal* journal) {
    PreviewRow preview;
    preview.sales = row;
    preview.orderNumber = sales.cell(row, SalesColumn::OrderNumber);
    preview.recipient = sales.cell(row, SalesColumn::Recipient);
    if (preview.recipient.empty()) {
        preview.status = PreviewStatus::NoRecipient;
        return preview;
    }
    if (!isShippingCandidate(sales, row)) {
        preview.status = PreviewStatus::HasCarrier;
        return preview;
    }
    if (!isFullDateTime(sales.cell(row, SalesColumn::OrderTime))) {
        preview.status = PreviewStatus::InvalidOrderTime;
        return preview;
    }
    // The batch run's scan, each pair answered as one that was not attempted, so that it goes on to
    // every pair the run could try.
    shipMatchingPurchases(sales, purchases, row, index, [&](const ShippingPair& pair) {
        PreviewPair& found = preview.pairs.emplace_back();
        found.purchase = pair.purchase;
        found.purchaseOrder = purchases.cell(pair.purchase, PurchaseColumn::OrderNumber);
        found.waybill = pair.waybill;
        found.carrier = pair.carrier;
        found.carrierCode = lookupCarrier(pair.carrier).code;
        return ShipResult::NotAttempted;
    });
    const SalesRecipient recipient = SalesRecipient::read(sales, row);
    if (preview.pairs.empty()) {
        preview.status = reasonWithoutPair(recipient, purchases, index);
        return preview;
    }
    preview.severalPurchases = preview.pairs.size() > 1;
    bool masked = false;
    for (const PreviewPair& pair : preview.pairs)
        masked =
            masked || purchases.cell(pair.purchase, PurchaseColumn::Recipient).find('*') != std::string::npos;
    preview.maskedNameFitsSeveral = masked && purchasesToRecipient(recipient, purchases, index) > 1;
    preview.status = PreviewStatus::CarrierNotInTable;
    for (PreviewPair& pair : preview.pairs) {
        if (!pair.carrierCode.empty()) {
            pair.firstSubmitted = true;
            preview.status = PreviewStatus::WouldShip;
            break;
        }
    }
    if (journal && preview.status == PreviewStatus::WouldShip) {
        const std::optional<OrderStanding> standing = journal->standing(preview.orderNumber);
        if (standing == OrderStanding::Shipped)
            preview.status = PreviewStatus::InJournal;
        else if (standing == OrderStanding::Unknown)
            preview.status = PreviewStatus::OutcomeUnknown;
        else if (standing == OrderStanding::Closed)
            preview.status = PreviewStatus::Closed;
    }
    return preview;
}

} // namespace

const char* previewStatusText(PreviewStatus status) {
    switch (status) {
    case PreviewStatus::WouldShip:
        return "将发货";
    case PreviewStatus::NoRecipient:
        return "没有收件人";
    case PreviewStatus::InvalidOrderTime:
        return "下单时间无效";
    case PreviewStatus::HasCarrier:
        return "已有快递公司";
    case PreviewStatus::NoPurchase:
        return "没有同一收件人的采购单";
    case PreviewStatus::NoWaybill:
        return "采购单没有快递单号";
    case PreviewStatus::PurchaseNotLater:
        return "采购单不晚于销售单";
    case PreviewStatus::CarrierNotInTable:
        return "快递公司不在快递公司表中";
    case PreviewStatus::InJournal:
        return "发货记录中已发货";
    case PreviewStatus::OutcomeUnknown:
        return "上次结果不明，先查发货页";
    case PreviewStatus::Closed:
        return "交易已关闭";
    }
    return "";
}

std::vector<PreviewRow> previewMatches(const OrderList& sales, const OrderList& purchases,
                                       ShippingJournal* journal, const PreviewProgress& progress) {
    PurchaseIndex index(purchases);
    std::vector<PreviewRow> rows;
    std::unordered_map<RowId, int> ordersOfPurchase;
    for (int position = 0; position < sales.rowCount(); ++position) {
        if (progress && !progress(position, sales.rowCount()))
            return rows;
        const RowId row = sales.rowId(position);
        if (row == 0)
            continue;
        rows.push_back(previewRow(sales, purchases, row, index, journal));
        for (const PreviewPair& pair : rows.back().pairs)
            ++ordersOfPurchase[pair.purchase];
    }
    for (PreviewRow& row : rows)
        for (const PreviewPair& pair : row.pairs)
            row.purchaseSharedWithOtherOrders =
                row.purchaseSharedWithOtherOrders || ordersOfPurchase[pair.purchase] > 1;
    return rows;
}

const std::vector<std::string>& previewColumnCaptions() {
    static const std::vector<std::string> captions{"订单号",   "收件人",   "结果",   "采购订单号", "快递单号",
                                                   "快递公司", "快递代码", "先提交", "风险"};
    return captions;
}

std::vector<std::vector<std::string>> previewTable(const std::vector<PreviewRow>& rows) {
    static const std::string yes = utf8ToGbk("是");
    std::vector<std::vector<std::string>> lines;
    for (const PreviewRow& row : rows) {
        std::string risks;
        for (const auto& [flagged, text] :
             {std::pair{row.purchaseSharedWithOtherOrders, "一个采购单配多个订单"},
              std::pair{row.severalPurchases, "一个订单配多个采购单"},
              std::pair{row.maskedNameFitsSeveral, "打码的名字配上多个采购单"}})
            if (flagged)
                risks += (risks.empty() ? "" : "；") + std::string(text);
        const std::string status = utf8ToGbk(previewStatusText(row.status));
        if (row.pairs.empty())
            lines.push_back({row.orderNumber, row.recipient, status, "", "", "", "", "", utf8ToGbk(risks)});
        for (const PreviewPair& pair : row.pairs)
            lines.push_back({row.orderNumber, row.recipient, status, pair.purchaseOrder, pair.waybill,
                             pair.carrier, pair.carrierCode, pair.firstSubmitted ? yes : "",
                             utf8ToGbk(risks)});
    }
    return lines;
}

} // namespace dropship
