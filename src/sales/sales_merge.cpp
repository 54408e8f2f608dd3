/*
 * Merges sales records into the sales list by order number through a ListMerge set up here, and
 * turns each merge result into activity lines. A change to the recipient, mobile or address cell
 * flags the status column only when pairedOrHeld, judging the row's cells before the merge, says
 * the sale is paired or held. That check uses a purchase index made at its first use and refreshed
 * on each call.
 */
#include "sales/sales_merge.h"

#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "sales/address_with_postcode.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "shipping/shipping_rows.h"
#include "text/date_time_text.h"
#include "text/gbk.h"

#include <array>

namespace dropship {
namespace {

// Indexed by SalesColumn to name the changed columns, so it must keep the columns' order and
// count.
constexpr std::array<const char*, SalesColumn::Count> kCaptions = {
    "NO",       "下单时间", "订单号", "商品标题",   "收件人", "手机号", "收货地址",
    "快递单号", "快递公司", "状态",   "发货成功否", "已扫",   "留言"};

bool isAddressColumn(int column) {
    return column == SalesColumn::Recipient || column == SalesColumn::Mobile ||
           column == SalesColumn::Address;
}

// The address the query completed (with its postcode) is the report's address, not a change.
bool sameAddress(int column, std::string_view held, std::string_view text) {
    return column == SalesColumn::Address && isAddressWithPostcode(held, text);
}

// The flag text is converted to GBK, the form the list's cells are held in; sameAddress keeps a
// query-completed address from counting as a change.
MergeRules salesRules(std::function<bool(const std::vector<std::string>&)> pairedOrHeld) {
    MergeRules rules;
    rules.keyColumns = {SalesColumn::OrderNumber};
    rules.ordinalColumn = SalesColumn::No;
    rules.watchedColumns = {SalesColumn::Recipient, SalesColumn::Mobile, SalesColumn::Address};
    rules.flagColumn = SalesColumn::Status;
    rules.flagText = utf8ToGbk(kAddressChangedFlag);
    rules.flagWhen = std::move(pairedOrHeld);
    rules.sameText = sameAddress;
    return rules;
}

} // namespace

// The callback reaches pairedOrHeld through this, which is why copying is deleted.
SalesMerge::SalesMerge(const OrderList& sales, const OrderList& purchases)
    : m_purchases(purchases),
      m_merge(sales,
              salesRules([this](const std::vector<std::string>& before) { return pairedOrHeld(before); })) {}

SalesMerge::~SalesMerge() = default;

bool SalesMerge::pairedOrHeld(const std::vector<std::string>& before) {
    // An unconfirmed attempt or a waybill already counts as held, without consulting the
    // purchases.
    if (before[SalesColumn::ShippingResult] == shippingTexts().salesUnconfirmedResult ||
        !before[SalesColumn::WaybillNumber].empty())
        return true;
    if (!m_recipients)
        m_recipients = std::make_unique<PurchaseIndex>(m_purchases);
    // Refreshed on every call, so purchases added since the index was made are seen.
    m_recipients->refresh();
    SalesRecipient sale;
    sale.recipient = before[SalesColumn::Recipient];
    sale.mobile = before[SalesColumn::Mobile];
    sale.orderTime = textToDateTime(before[SalesColumn::OrderTime]);
    sale.namePrefix = namePrefixLength(sale.recipient);
    for (const PurchaseIndex::Entry& entry : m_recipients->group(sale)) {
        const RowId purchase = entry.row;
        if (recipientMatches(sale, m_purchases.cell(purchase, PurchaseColumn::Recipient),
                             m_purchases.cell(purchase, PurchaseColumn::Mobile)) &&
            textToDateTime(m_purchases.cell(purchase, PurchaseColumn::OrderTime)) > sale.orderTime)
            return true;
    }
    return false;
}

RecordMerge SalesMerge::mergeInStep(OrderList& sales, std::span<const std::string_view> record,
                                    MergeOptions options) {
    return m_merge.merge(sales, record, options);
}

bool SalesMerge::merge(JobList& sales, std::span<const std::string_view> record, MergeCounts& counts,
                       const std::function<void(std::string)>& log) {
    return mergeAndTell(sales, m_merge, record, counts, &SalesMerge::activityLines, log);
}

std::vector<std::string> SalesMerge::activityLines(const RecordMerge& merged,
                                                   std::span<const std::string_view> record) {
    std::vector<std::string> lines;
    // A record shorter than a full row gives no lines even when it updated the row.
    if (merged.result != RecordMerge::Result::Updated || record.size() < SalesColumn::Count)
        return lines;
    const std::string order = "订单 " + gbkToUtf8(record[SalesColumn::OrderNumber]);
    if (merged.watchedChanged)
        lines.push_back(order + " 的收货地址已变更");
    if (merged.flagged)
        lines.push_back(order + " 已与采购单配对或有发货记录：状态列已标记“" + kAddressChangedFlag +
                        "”，发货前请核对采购单的收货地址");
    // The other cells that took the report's text: filled where they were empty, or changed.
    std::string others;
    for (std::size_t i = 0; i < merged.changedColumns.size(); ++i) {
        const int column = merged.changedColumns[i];
        // The change line already covers watched cells that held text; a watched cell that was
        // empty is listed as filled, e.g. recipient A changed to B and an empty mobile filled
        // gives the change line plus "已更新：手机号".
        if (merged.watchedChanged && isAddressColumn(column) && !merged.before[i].empty())
            continue;
        others += (others.empty() ? "" : "、") + std::string(kCaptions[static_cast<std::size_t>(column)]);
    }
    if (!others.empty())
        lines.push_back(order + " 已更新：" + others);
    return lines;
}

} // namespace dropship
