#pragma once
// The purchase list's merge of fetched purchases by their order number (淘宝阿里单 with 订单号, see
// ListMerge): a known purchase is not appended again; its cells are refreshed only to fill an empty
// cell or to take a changed non-empty text, and a filled cell is never blanked. A supplier that
// changed a waybill number is told in the activity log and the row's 状态 gets "快递单号已变更" in
// front: a sale may have been paired, or shipped, with the old number.
//
// One object serves every merge into the purchase list for the program's life (its index by order
// number is built once and kept current); merges from several threads are made one at a time.

#include "jobs/list_merge.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

class JobList;

// The 状态 flag of a purchase whose waybill number changed (UTF-8).
inline constexpr const char* kWaybillChangedFlag = "快递单号已变更";

class PurchaseMerge {
  public:
    explicit PurchaseMerge(const OrderList& purchases);

    // Merges one record (the cells of a new purchase row, NO numbered on append) as one step of
    // the job's gate, counts it and tells its activity lines to log (UTF-8). False once stopped.
    bool merge(JobList& purchases, std::span<const std::string_view> record, MergeCounts& counts,
               const std::function<void(std::string)>& log);

    // What the activity log says of a merged record (UTF-8); nothing for an appended or an
    // unchanged one.
    static std::vector<std::string> activityLines(const RecordMerge& merged,
                                                  std::span<const std::string_view> record);

  private:
    ListMerge m_merge;
};

// The 状态 of a purchase row that is flagged for a changed waybill, given what it holds (GBK).
std::string withWaybillChangedFlag(const std::string& gbkStatus);
// The activity line of a waybill number that changed (UTF-8; the numbers GBK).
std::string waybillChangedLine(std::string_view gbkOrderNumber, std::string_view gbkOldWaybill,
                               std::string_view gbkNewWaybill);

} // namespace dropship
