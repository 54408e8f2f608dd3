/*
 * Brings the journal's shipped orders into the sales and purchase lists. journalWriteBack groups
 * the entries by order and keeps each order whose standing is Shipped, with its deciding entry. It
 * then plans cell writes for that order's sales rows that lack a waybill or carrier, and a status
 * write for the purchase row of each shipment of ours. applyJournalWriteBack carries out the plan,
 * and writeJournalIntoLists reads the journal file and runs both. purchaseRowOf and the lambda
 * inside journalWriteBack pick the same purchase row.
 */
#include "shipping/journal_rows.h"

#include "model/order_columns.h"
#include "shipping/shipping_rows.h"

#include <map>
#include <unordered_map>

namespace dropship {

RowId purchaseRowOf(const OrderList& purchases, const AttemptRecord& attempt) {
    // An attempt without a waybill matches no row, even a purchase row whose waybill is also
    // empty.
    if (attempt.waybill.empty())
        return 0;
    for (int position = 0; position < purchases.rowCount(); ++position) {
        const RowId row = purchases.rowId(position);
        // A RowId of 0 means no row and is skipped. The purchase order number is compared only
        // when the attempt recorded one.
        if (row != 0 && purchases.cell(row, PurchaseColumn::WaybillNumber) == attempt.waybill &&
            (attempt.purchaseOrder.empty() ||
             purchases.cell(row, PurchaseColumn::OrderNumber) == attempt.purchaseOrder))
            return row;
    }
    return 0;
}

JournalWriteBack journalWriteBack(const std::vector<JournalEntry>& entries, const OrderList& sales,
                                  const OrderList& purchases) {
    std::map<std::string, std::vector<JournalEntry>> byOrder;
    for (const JournalEntry& entry : entries)
        byOrder[entry.record.orderNumber].push_back(entry);
    std::map<std::string, JournalEntry> shipped;
    for (const auto& [order, attempts] : byOrder) {
        const JournalEntry* deciding = nullptr;
        if (standingOf(attempts, &deciding) == OrderStanding::Shipped)
            shipped.emplace(order, *deciding);
    }
    const ShippingTexts& t = shippingTexts();
    JournalWriteBack writeBack;
    // With nothing shipped, the plan is empty and the purchase index is never built.
    if (shipped.empty())
        return writeBack;
    // The purchase rows by waybill number, made once: a write-back after a kill may name many orders.
    std::unordered_multimap<std::string, RowId> purchasesByWaybill;
    for (int position = 0; position < purchases.rowCount(); ++position)
        if (const RowId purchase = purchases.rowId(position))
            purchasesByWaybill.emplace(purchases.cell(purchase, PurchaseColumn::WaybillNumber), purchase);
    const auto purchaseOf = [&](const AttemptRecord& record) {
        RowId first = 0;
        const auto [begin, end] = purchasesByWaybill.equal_range(record.waybill);
        for (auto it = begin; it != end; ++it) {
            const bool sameOrder =
                record.purchaseOrder.empty() ||
                purchases.cell(it->second, PurchaseColumn::OrderNumber) == record.purchaseOrder;
            // The first in list order, as purchaseRowOf finds it.
            if (sameOrder && (first == 0 || purchases.rowIndex(it->second) < purchases.rowIndex(first)))
                first = it->second;
        }
        return first;
    };
    for (int position = 0; position < sales.rowCount(); ++position) {
        const RowId row = sales.rowId(position);
        const auto found = row == 0 ? shipped.end() : shipped.find(sales.cell(row, SalesColumn::OrderNumber));
        if (found == shipped.end())
            continue;
        const JournalEntry& attempt = found->second;
        const std::string waybill = attempt.shippedWaybill();
        const std::string carrier = attempt.shippedCarrier();
        JournalWriteBack::Cells cells;
        // Only empty cells are filled. A row whose waybill and carrier are both set gets nothing,
        // so running again over written rows changes nothing.
        if (sales.cell(row, SalesColumn::WaybillNumber).empty())
            cells.emplace_back(SalesColumn::WaybillNumber, waybill);
        if (sales.cell(row, SalesColumn::Carrier).empty() && !carrier.empty())
            cells.emplace_back(SalesColumn::Carrier, carrier);
        // The status and result cells are written only along with a filled waybill or carrier.
        if (cells.empty())
            continue;
        // Every outcome but FoundShipped counts as our press. A found shipment leaves its purchase
        // row untouched.
        const bool ours = attempt.outcome != AttemptOutcome::FoundShipped;
        cells.emplace_back(SalesColumn::Status, ours ? t.salesShipped : t.salesFoundShipped);
        cells.emplace_back(SalesColumn::ShippingResult, t.journalShippedPrefix + waybill);
        writeBack.sales.emplace_back(row, std::move(cells));
        if (!ours)
            continue;
        const RowId purchase = attempt.record.waybill.empty() ? 0 : purchaseOf(attempt.record);
        // A purchase status that is already set is kept.
        if (purchase != 0 && purchases.cell(purchase, PurchaseColumn::Status).empty())
            writeBack.purchases.push_back(purchase);
    }
    return writeBack;
}

int applyJournalWriteBack(const JournalWriteBack& writeBack, OrderList& sales, OrderList& purchases) {
    for (const auto& [row, cells] : writeBack.sales)
        for (const auto& [column, text] : cells)
            sales.setCell(row, column, text);
    for (const RowId row : writeBack.purchases)
        purchases.setCell(row, PurchaseColumn::Status, shippingTexts().purchaseShipped);
    // The count is of sales rows, not of cells or purchase rows.
    return static_cast<int>(writeBack.sales.size());
}

std::optional<int> writeJournalIntoLists(const std::filesystem::path& journalFile, OrderList& sales,
                                         OrderList& purchases, std::string& error) {
    std::error_code missing;
    // A missing file, or one whose existence cannot be checked, writes nothing and counts 0.
    if (!std::filesystem::exists(journalFile, missing))
        return 0;
    const std::unique_ptr<ShippingJournal> journal = ShippingJournal::open(journalFile, error);
    // The reason is left in error as open gave it.
    if (!journal)
        return std::nullopt;
    const std::optional<std::vector<JournalEntry>> entries = journal->entries();
    if (!entries) {
        error = journal->lastError();
        return std::nullopt;
    }
    return applyJournalWriteBack(journalWriteBack(*entries, sales, purchases), sales, purchases);
}

} // namespace dropship
