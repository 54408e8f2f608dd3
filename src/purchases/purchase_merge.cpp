/*
 * Sets up the general ListMerge for purchase rows and turns each merge result into activity-log
 * lines. Rows are matched on source plus order number. NO is numbered on append. A change in the
 * waybill column puts the changed-waybill flag into 状态. merge hands each record to mergeAndTell
 * with activityLines as the line maker.
 */
#include "purchases/purchase_merge.h"

#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "text/gbk.h"

#include <array>

namespace dropship {
namespace {

// Indexed by column number to name updated columns in log lines, so the order must follow
// PurchaseColumn.
constexpr std::array<const char*, PurchaseColumn::Count> kCaptions = {
    "NO",       "下单时间", "淘宝阿里单", "订单号", "商品标题", "收件人",     "手机号",
    "收货地址", "快递单号", "快递公司",   "状态",   "（未用）", "物流页地址", "账户名"};

MergeRules purchaseRules() {
    MergeRules rules;
    rules.keyColumns = {PurchaseColumn::Source, PurchaseColumn::OrderNumber};
    rules.ordinalColumn = PurchaseColumn::No;
    rules.watchedColumns = {PurchaseColumn::WaybillNumber};
    rules.flagColumn = PurchaseColumn::Status;
    rules.flagText = utf8ToGbk(kWaybillChangedFlag);
    // The predicate accepts every row, so any watched change is flagged as far as this rule
    // decides.
    rules.flagWhen = [](const std::vector<std::string>&) { return true; };
    return rules;
}

} // namespace

PurchaseMerge::PurchaseMerge(const OrderList& purchases) : m_merge(purchases, purchaseRules()) {}

bool PurchaseMerge::merge(JobList& purchases, std::span<const std::string_view> record, MergeCounts& counts,
                          const std::function<void(std::string)>& log) {
    return mergeAndTell(purchases, m_merge, record, counts, &PurchaseMerge::activityLines, log);
}

std::vector<std::string> PurchaseMerge::activityLines(const RecordMerge& merged,
                                                      std::span<const std::string_view> record) {
    std::vector<std::string> lines;
    // Appended and unchanged records give no lines; a record shorter than Count columns gives
    // none, which keeps the indexing below in range.
    if (merged.result != RecordMerge::Result::Updated || record.size() < PurchaseColumn::Count)
        return lines;
    const std::string_view gbkOrderNumber = record[PurchaseColumn::OrderNumber];
    std::string others;
    for (std::size_t i = 0; i < merged.changedColumns.size(); ++i) {
        const int column = merged.changedColumns[i];
        // Only a waybill that replaced a non-empty one gets its own line; a first fill of an empty
        // waybill is named with the other columns.
        if (column == PurchaseColumn::WaybillNumber && !merged.before[i].empty()) {
            lines.push_back(
                waybillChangedLine(gbkOrderNumber, merged.before[i], record[PurchaseColumn::WaybillNumber]));
            continue;
        }
        // Example: 收件人 and 手机号 changed, so others becomes "收件人、手机号".
        others += (others.empty() ? "" : "、") + std::string(kCaptions[static_cast<std::size_t>(column)]);
    }
    if (!others.empty())
        lines.push_back("订单 " + gbkToUtf8(gbkOrderNumber) + " 已更新：" + others);
    return lines;
}

std::string withWaybillChangedFlag(const std::string& gbkStatus) {
    return withFlag(utf8ToGbk(kWaybillChangedFlag), gbkStatus);
}

std::string waybillChangedLine(std::string_view gbkOrderNumber, std::string_view gbkOldWaybill,
                               std::string_view gbkNewWaybill) {
    std::string line =
        "订单 " + gbkToUtf8(gbkOrderNumber) + " 的快递单号已变更：原为 " + gbkToUtf8(gbkOldWaybill);
    // An empty new waybill leaves out the "现为" part.
    if (!gbkNewWaybill.empty())
        line += "，现为 " + gbkToUtf8(gbkNewWaybill);
    return line + "；状态列已标记“" + kWaybillChangedFlag + "”";
}

} // namespace dropship
