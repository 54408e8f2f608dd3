/*
 * Reads both lists for the start of the program into a ListsAtStart. It first runs an optional
 * beforeRead hook and removes stale temporary files from the working and backup folders. It then
 * loads each list, writes the journal's shipments into them and returns them as row batches. Stop
 * is checked between the steps, and a stopped read gives nullptr.
 */
#include "app/lists_at_start.h"

#include "app/list_copy.h"
#include "model/list_file.h"
#include "shipping/journal_rows.h"

#include <tuple>

namespace dropship {

std::unique_ptr<ListsAtStart> readListsAtStart(const ListsAtStartPlace& place, std::stop_token stop) {
    if (place.beforeRead)
        place.beforeRead(stop);
    if (stop.stop_requested())
        return nullptr;
    for (const std::filesystem::path& folder : {place.workingFolder, place.backupFolder})
        removeStaleTemporaries(folder, place.now);
    auto lists = std::make_unique<ListsAtStart>(place.purchaseColumns, place.salesColumns);
    OrderList purchases(place.purchaseColumns);
    OrderList sales(place.salesColumns);
    for (const auto& [list, name, loaded] : {std::tuple{&purchases, kPurchaseListFile, &lists->purchaseLoad},
                                             std::tuple{&sales, kSalesListFile, &lists->salesLoad}}) {
        if (stop.stop_requested())
            return nullptr;
        *loaded = loadListKeepingDamaged(*list, place.workingFolder / name, place.backupFolder, place.now);
    }
    if (stop.stop_requested())
        return nullptr;
    // The lists may lack shipments the journal holds (a kill before their save).
    const std::uint64_t purchasesBefore = purchases.changeCount();
    const std::uint64_t salesBefore = sales.changeCount();
    // A failure that gives no message still leaves journalError non-empty.
    if (!writeJournalIntoLists(place.journalFile, sales, purchases, lists->journalError) &&
        lists->journalError.empty())
        lists->journalError = "no reason given";
    lists->purchasesChangedByJournal = purchases.changeCount() != purchasesBefore;
    lists->salesChangedByJournal = sales.changeCount() != salesBefore;
    if (stop.stop_requested())
        return nullptr;
    // The rows are copied into batches, and the local lists are dropped on return.
    lists->purchases = copyOfRows(purchases);
    lists->sales = copyOfRows(sales);
    return lists;
}

} // namespace dropship
