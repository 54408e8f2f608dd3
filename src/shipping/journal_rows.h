#pragma once
// The journal's shipped orders in the lists. A kill, a stop during an attempt or an ended session
// can leave the lists without what the marketplace holds (the journal was written, the rows or
// their save were not); the journal's record is then written back into the rows where their cells
// are empty, at the start of every batch run and when the lists are loaded.

#include "model/order_list.h"
#include "shipping/shipping_journal.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dropship {

// The purchase row an attempt used: the first with its waybill number and, when the attempt
// recorded one, its purchase order number; 0 when the list has none.
RowId purchaseRowOf(const OrderList& purchases, const AttemptRecord& attempt);

struct JournalWriteBack {
    using Cells = std::vector<std::pair<int, std::string>>;
    std::vector<std::pair<RowId, Cells>> sales; // each sales row with the cells it gets
    std::vector<RowId> purchases;               // purchase rows whose empty 状态 becomes 已操作成功
};

// For every order the journal holds shipped (not released), each sales row of that order whose
// 快递单号 or 快递公司 is empty gets the shipped waybill and carrier there, and then says where they
// came from ("发货记录：已发货 " + waybill in 发货成功否, and 状态 as the shipment's outcome writes
// it). The purchase row of a shipment of ours gets 已操作成功 where its 状态 is empty.
JournalWriteBack journalWriteBack(const std::vector<JournalEntry>& entries, const OrderList& sales,
                                  const OrderList& purchases);

// Applies it straight to the lists (the window's thread, before any job runs); the number of sales
// rows written.
int applyJournalWriteBack(const JournalWriteBack& writeBack, OrderList& sales, OrderList& purchases);

// The write-back from the journal file, when there is one (none is made): the number of sales rows
// written, or none with the reason in error (UTF-8) when the journal cannot be read.
std::optional<int> writeJournalIntoLists(const std::filesystem::path& journalFile, OrderList& sales,
                                         OrderList& purchases, std::string& error);

} // namespace dropship
