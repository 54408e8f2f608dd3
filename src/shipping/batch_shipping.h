#pragma once
// 批量发货: one pass over the whole sales list that ships every candidate row with the purchases it
// pairs with, marking every row it passes "已扫描"; then another look at the orders whose press was
// not confirmed, and the counts of what it did.

#include "shipping/matching_scan.h"

#include <functional>
#include <optional>
#include <string>

namespace dropship {

class Clock;
class JobContext;
struct ConsignTools;

struct BatchShipping {
    PairShipper ship;
    // Looks again at the order of a row whose press the checks did not see confirmed (after the
    // other rows): what it came to, or none when the page showed the press refused (the scan then
    // goes on after that pair). Empty: such orders stay unconfirmed in this run.
    std::function<std::optional<ShipResult>(RowId salesRow, const std::string& orderNumber)> lookAgain;
    // Before the first row: writes what the journal holds shipped into the rows; the number of
    // rows written, or none when the run was ended (the journal could not be read).
    std::function<std::optional<int>()> writeBack;
    // Saves both lists; asked for after a shipped order, at most once every 10 s of the clock.
    std::function<void()> saveLists;
    Clock* clock = nullptr; // the save's clock; null: the machine's
};

// The row count is read again before every row, so rows appended during the run are visited too.
// A sales row whose 下单时间 is not a full date-time is not paired and says so. At the end
// "没有匹配订单" when no row paired, the start button enabled, and "发货完成" with the counts. A run
// in which attempts failed (or stayed unconfirmed) and nothing shipped ends as failed; one with
// some failures as done with failures. A stop, or the verification-code case, ends it where it
// is: nothing more is written and nothing shown.
void batchShipJob(JobContext& job, const BatchShipping& batch);
// Only shipping, nothing looked at again, no journal, no saves.
void batchShipJob(JobContext& job, const PairShipper& ship);

// The batch run on the consign page with its tools: every pair through the checks before
// submission (submission_checks.h) and then shipOnConsignPage, the journal written back and asked
// (when the tools have one), and the lists saved through saveLists. "发货完成" then also counts the
// held orders, when there were any.
void batchShipOnConsignPages(JobContext& job, const ConsignTools& tools,
                             std::function<void()> saveLists = {});

} // namespace dropship
