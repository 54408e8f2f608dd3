#pragma once
// 批量发货: one pass over the whole sales list that ships every candidate row with each purchase it
// pairs with, marking every row it passes "已扫描".

#include "shipping/matching_scan.h"

namespace dropship {

class JobContext;

// The row count is read again before every row, so rows appended during the run are visited too.
// Then "没有匹配订单" when no row paired, the start button enabled, and "发货完成". A stop, or the
// verification-code case, ends it where it is: nothing more is written and nothing shown.
void batchShipJob(JobContext& job, const PairShipper& ship);

} // namespace dropship
