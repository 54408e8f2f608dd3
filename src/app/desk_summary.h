#pragma once
// The day at a glance, worked out from the lists and the shipping journal: where each sales order
// stands (to ship, unmatched, shipped, failed, waiting to be confirmed), how many of each, and what
// the journal holds of the last 30 days. The sales states come from the same scan the batch run
// makes (the match preview), so 待发货 counts exactly the orders a run would submit now. Plain work
// for a thread of the window's own: on a year's lists it takes seconds.

#include "model/order_list.h"
#include "shipping/match_preview.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace dropship {

enum class SalesState : std::uint8_t {
    ToShip,      // 待发货: paired, not shipped; a run would submit it
    Unmatched,   // 未匹配: no purchase that a run could submit, or every pair held by the checks
                 // before submission (the reason kept beside it)
    Shipped,     // 已发货
    Failed,      // 失败: the last attempt failed
    Unconfirmed, // 待确认: submitted, the marketplace's answer not seen
    Other,       // none of those (a closed trade)
};
inline constexpr int kSalesStateCount = 6;

// The state's caption (UTF-8).
const char* salesStateCaption(SalesState state);
// The state of a sales row, given what the preview says of it and the row's 状态 cell (GBK).
SalesState salesStateOf(PreviewStatus status, std::string_view statusCell);

struct SalesRowState {
    SalesState state = SalesState::Other;
    PreviewStatus reason = PreviewStatus::NoPurchase;
    WaybillHold hold = WaybillHold::None; // what the checks said, for an order they hold
};

struct DayShipments {
    std::string day; // yyyy-MM-dd
    int shipped = 0;
    int failed = 0;
};

struct DeskSummary {
    std::unordered_map<RowId, SalesRowState> rows; // every sales row as of the summary
    std::array<int, kSalesStateCount> counts{};
    int salesRows = 0;
    int waitingForWaybill = 0; // unmatched because the supplier has not shown a waybill yet
    int held = 0;              // unmatched because the checks before submission hold its pairs

    bool journalRead = false; // false: no journal, or it could not be read (the figures below are 0)
    int shippedToday = 0;
    int failedToday = 0;
    int shippedThisWeek = 0; // from Monday on
    int failedThisWeek = 0;
    std::vector<DayShipments> lastDays; // the last 30 days, oldest first, today last
};

inline constexpr int kSummaryDays = 30;

// None when stopped on the way.
std::optional<DeskSummary> summarizeDesk(const OrderList& sales, const OrderList& purchases,
                                         const std::filesystem::path& journalFile,
                                         std::chrono::year_month_day today, std::stop_token stop = {});

} // namespace dropship
