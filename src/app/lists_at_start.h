#pragma once
// The start-up read of the shop's two list files, made off the window's thread so that the window
// shows at once however long the lists are: leftovers of a killed save removed, each file read (a
// damaged one read whole, its original kept), and the shipments the journal holds that the lists
// lack written back. The rows come packed for one appendRows() each: the window's thread only moves
// them into its lists, it copies no cell.

#include "model/list_backup.h"
#include "model/order_list.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace dropship {

struct ListsAtStart {
    ListsAtStart(int purchaseColumns, int salesColumns) : purchases(purchaseColumns), sales(salesColumns) {}
    RowBatch purchases;
    RowBatch sales;
    LoadedList purchaseLoad; // what each file needed mending, and where its original is
    LoadedList salesLoad;
    // Rows the journal's shipments changed: unsaved changes, so that the next save keeps them.
    bool purchasesChangedByJournal = false;
    bool salesChangedByJournal = false;
    std::string journalError; // why the journal could not be read (UTF-8); empty when read or absent
};

struct ListsAtStartPlace {
    std::filesystem::path workingFolder;
    std::filesystem::path backupFolder;
    std::filesystem::path journalFile;
    std::chrono::system_clock::time_point now;
    int purchaseColumns = 0;
    int salesColumns = 0;
    // Runs first, on the reading thread (tests hold the read there to see the window without it).
    std::function<void(std::stop_token)> beforeRead;
};

// Null when stop was requested: what was read is dropped, and nothing is removed or written after
// the stop was seen (the stop is looked at before each file).
std::unique_ptr<ListsAtStart> readListsAtStart(const ListsAtStartPlace& place, std::stop_token stop);

} // namespace dropship
