#pragma once
// The import of an order file into the sales list (the sales tab's 导入 button): the header row
// names the columns (see order_sheet_import.h), and each data row, a sales row with 订单号, 收件人,
// 下单时间, 商品标题, 手机号 and 收货地址 filled and the rest empty, is merged into the list by its
// order number (see SalesMerge): a new order is appended, a known one updated.

#include "jobs/command_views.h"
#include "jobs/list_merge.h"
#include "model/order_list.h"
#include "sheets/order_sheet_import.h"
#include "sheets/sheet.h"

#include <filesystem>
#include <optional>

namespace dropship {

class JobGate;
class SalesMerge;

struct OrderFileImport {
    std::string error; // why the file could not be read (UTF-8); empty when it was
    OrderImportRows found;
    bool ok() const { return error.empty(); }
};

// Reads the file into sales rows without touching any list; may run on any thread. A stop ends it
// with kStoppedReading as the error.
OrderFileImport readOrderFile(const std::filesystem::path& file, const ReadControl& control = {});

// What the owner is told (UTF-8): how many rows were added, updated and left as they were, the rows
// whose order number may be wrong or whose time was refused, or why nothing was found. warning:
// nothing could be imported.
std::string importNotice(const OrderFileImport& import, const MergeCounts& merged, bool& warning);

struct ImportMerge {
    bool done = false; // false: the gate was stopped, and nothing was merged
    MergeCounts counts;
    std::vector<std::string> activityLines; // UTF-8, of the orders whose rows changed
};

// Merges the rows read into the sales list, all in one step through the gate, and frees each row
// once merged. A row whose order number a spreadsheet rounded is appended as it is: it could
// name another order than the one it was.
ImportMerge mergeImportedRows(OrderImportRows& found, OrderList& sales, SalesMerge& merge, JobGate& gate);

// Merges one sales row per row of the sheet (read as a visible worksheet) into the list.
MergeCounts importOrderSheet(const Sheet& sheet, OrderList& sales, SalesMerge& merge);

// The file the command imports: the one chosen in the file dialog (opening in the working folder),
// which then goes into the import box, or on cancel the name in the box (relative to the working
// folder). displayName gets the name for messages (UTF-8).
std::filesystem::path chosenImportFile(CommandViews& views, const std::filesystem::path& workingFolder,
                                       std::string& displayName);

// The command done at once on the calling thread (the window runs it as a background job).
void runOrderImport(CommandViews& views, OrderList& sales, SalesMerge& merge,
                    const std::filesystem::path& workingFolder);

} // namespace dropship
