#pragma once
// The sales list's merge of fetched reports and imported order files by 订单号 (see ListMerge): a
// known order is not appended again, its report cells are updated, and a buyer's changed delivery
// address (收件人, 手机号 or 收货地址) is told in the activity log ("订单 X 的收货地址已变更").
// When the row had already been paired with a purchase, or holds a shipment or an attempt whose
// outcome is not known, its 状态 gets "收货地址已变更" in front: that purchase went to the old
// address, and the owner must look before the order ships.
//
// One object serves every merge into the sales list for the program's life, so that its index by
// order number is built once and kept current; merges from several threads are made one at a time.

#include "jobs/list_merge.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

class JobList;
class PurchaseIndex;

// The 状态 flag of a sale whose address changed after it was paired (UTF-8).
inline constexpr const char* kAddressChangedFlag = "收货地址已变更";

class SalesMerge {
  public:
    SalesMerge(const OrderList& sales, const OrderList& purchases);
    ~SalesMerge();
    SalesMerge(const SalesMerge&) = delete;
    SalesMerge& operator=(const SalesMerge&) = delete;

    // Merges one record (the cells of a new sales row, NO numbered on append) as one step of the
    // job's gate, counts it and tells its activity lines to log (UTF-8). False once stopped.
    bool merge(JobList& sales, std::span<const std::string_view> record, MergeCounts& counts,
               const std::function<void(std::string)>& log);
    // The same inside a step the caller runs (an import merges all its rows in one step); nothing
    // is told.
    RecordMerge mergeInStep(OrderList& sales, std::span<const std::string_view> record, MergeOptions options);

    // What the activity log says of a merged record (UTF-8); nothing for an appended or an
    // unchanged one.
    static std::vector<std::string> activityLines(const RecordMerge& merged,
                                                  std::span<const std::string_view> record);

  private:
    // Whether a sale is paired or held by shipping, judged on its cells before the merge: a
    // purchase to the same recipient placed after it (the pairing rule, its waybill not needed:
    // the waybill comes later), a waybill of its own, or an unconfirmed attempt.
    bool pairedOrHeld(const std::vector<std::string>& before);

    const OrderList& m_purchases;
    std::unique_ptr<PurchaseIndex> m_recipients; // made at the first changed address; under the merge
    ListMerge m_merge;
};

} // namespace dropship
