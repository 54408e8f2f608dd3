#pragma once
// The summary across shops as dropship-desk --summary prints it: a table for a person, one line
// per shop, or JSON for scripts.

#include "shops/shop_summary.h"

#include <string>
#include <vector>

namespace dropship {

// Columns 店铺 (the folder's name), 账户, 上次自动运行 (when it ended), 退出码, 今日发货, 今日失败, 待确认,
// 未匹配 and 结果: what the last run said, what of the shop could not be read, and the folder's path.
std::string summaryTable(const std::vector<ShopSummary>& shops);

// {"date": "yyyy-MM-dd", "shops": [{"folder", "name", "account", "lastRun": null | {"started",
// "ended", "how", "exitStatus" (null while it has not ended), "outcome"}, "shippedToday",
// "failedToday", "held", "unmatched", "error"}]}
std::string summaryJson(const std::vector<ShopSummary>& shops, const DateTime& day);

} // namespace dropship
