#include "shipping/purchase_index.h"

#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "text/date_time_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dropship {
namespace {

// Each part preceded by its length, so that parts of different lengths cannot run together.
std::string groupKey(std::string_view recipient, std::string_view mobile) {
    std::string key;
    for (std::string_view part : {firstBytes(recipient, 2), firstBytes(mobile, 3), lastBytes(mobile, 4)}) {
        key.push_back(static_cast<char>(part.size()));
        key.append(part);
    }
    return key;
}

bool isWatchedColumn(int column) {
    return column == PurchaseColumn::Recipient || column == PurchaseColumn::Mobile ||
           column == PurchaseColumn::WaybillNumber || column == PurchaseColumn::OrderTime;
}

PurchaseIndex::Entry entryOf(RowId row, const PackedRow& cells) {
    PurchaseIndex::Entry entry;
    entry.row = row;
    entry.orderTime = dateTimeKey(textToDateTime(cells.cell(PurchaseColumn::OrderTime)));
    const std::string_view name = firstBytes(cells.cell(PurchaseColumn::Recipient), sizeof entry.name);
    std::memcpy(entry.name, name.data(), name.size());
    entry.nameLength = static_cast<std::uint8_t>(name.size());
    entry.hasWaybill = !cells.cell(PurchaseColumn::WaybillNumber).empty();
    return entry;
}

std::string keyOf(const PackedRow& cells) {
    return groupKey(cells.cell(PurchaseColumn::Recipient), cells.cell(PurchaseColumn::Mobile));
}

const auto byRow = [](const PurchaseIndex::Entry& entry, RowId row) { return entry.row < row; };

} // namespace

bool PurchaseIndex::Entry::toRecipient(const SalesRecipient& sales) const {
    // The group holds the first two bytes of the name and the mobile's parts already.
    return sales.namePrefix <= 2 ||
           std::string_view(name, nameLength) == firstBytes(sales.recipient, sales.namePrefix);
}

bool PurchaseIndex::Entry::shippableWith(const SalesRecipient& sales) const {
    return sales.orderTimeValid && toRecipient(sales) && hasWaybill && orderTime > sales.orderTimeKey;
}

PurchaseIndex::PurchaseIndex(const OrderList& purchases) : m_purchases(purchases) {
    // Watch first, then read: a change made while the rows are read is applied again at the next
    // refresh, which does no harm, instead of being missed.
    m_watcher = m_purchases.addWatcher([this](const ListChange& change) {
        if (change.kind == ListChange::Kind::CellChanged && !isWatchedColumn(change.column))
            return;
        std::lock_guard lock(m_mutex);
        m_pending.push_back(change);
    });
    rebuild();
}

PurchaseIndex::~PurchaseIndex() {
    m_purchases.removeWatcher(m_watcher);
}

void PurchaseIndex::rebuild() {
    m_groupOf.clear();
    m_groups.clear();
    m_slots.clear();
    const auto rows = static_cast<std::size_t>(m_purchases.rowCount());
    m_slots.reserve(rows);
    m_groupOf.reserve(rows); // about one group a row on lists without gaps in the mobiles: no rehashing
    // One pass with the list held; rows come in id order, so every placement is an append.
    m_purchases.forEachRowWithId(
        [this](RowId row, const PackedRow& cells) { place(entryOf(row, cells), keyOf(cells)); });
}

void PurchaseIndex::refresh() {
    std::vector<ListChange> changes;
    bool rebuildAll = false;
    {
        std::lock_guard lock(m_mutex);
        changes.swap(m_pending);
        rebuildAll = std::exchange(m_rebuild, false);
    }
    for (const ListChange& change : changes) {
        switch (change.kind) {
        case ListChange::Kind::Appended:
            for (int offset = 0; offset < change.count; ++offset)
                reindex(change.row + static_cast<RowId>(offset));
            break;
        case ListChange::Kind::CellChanged:
            reindex(change.row);
            break;
        case ListChange::Kind::Removed:
            forget(change.row);
            break;
        case ListChange::Kind::Cleared:
            m_groupOf.clear();
            m_groups.clear();
            m_slots.clear();
            break;
        case ListChange::Kind::Restored: // rows put back by an undo
            for (const RowId row : *change.restored)
                reindex(row);
            break;
        default: // a kind of change this index does not know: read everything again
            rebuildAll = true;
            break;
        }
    }
    if (rebuildAll)
        rebuild();
}

std::vector<PurchaseIndex::Slot>::iterator PurchaseIndex::slotOf(RowId row) {
    const auto slot = std::lower_bound(m_slots.begin(), m_slots.end(), row,
                                       [](const Slot& slot, RowId wanted) { return slot.row < wanted; });
    return slot != m_slots.end() && slot->row == row ? slot : m_slots.end();
}

void PurchaseIndex::place(const Entry& entry, const std::string& key) {
    const auto [found, added] = m_groupOf.try_emplace(key, static_cast<std::uint32_t>(m_groups.size()));
    if (added)
        m_groups.emplace_back();
    std::vector<Entry>& group = m_groups[found->second];
    if (group.empty() || group.back().row < entry.row)
        group.push_back(entry);
    else
        group.insert(std::lower_bound(group.begin(), group.end(), entry.row, byRow), entry);
    const Slot slot{entry.row, found->second};
    if (m_slots.empty() || m_slots.back().row < entry.row)
        m_slots.push_back(slot);
    else
        m_slots.insert(std::lower_bound(m_slots.begin(), m_slots.end(), entry.row,
                                        [](const Slot& s, RowId wanted) { return s.row < wanted; }),
                       slot);
}

void PurchaseIndex::reindex(RowId row) {
    // Read the row as it is now; a row that has gone in the meantime is forgotten.
    Entry entry;
    std::string key;
    if (!m_purchases.visitRow(row, [&](const PackedRow& cells) {
            entry = entryOf(row, cells);
            key = keyOf(cells);
        })) {
        forget(row);
        return;
    }
    const auto slot = slotOf(row);
    const auto group = m_groupOf.find(key);
    if (slot != m_slots.end() && group != m_groupOf.end() && group->second == slot->group) {
        std::vector<Entry>& entries = m_groups[slot->group];
        const auto kept = std::lower_bound(entries.begin(), entries.end(), row, byRow);
        if (kept != entries.end() && kept->row == row) {
            *kept = entry;
            return;
        }
    }
    forget(row);
    place(entry, key);
}

void PurchaseIndex::forget(RowId row) {
    const auto slot = slotOf(row);
    if (slot == m_slots.end())
        return;
    std::vector<Entry>& entries = m_groups[slot->group];
    const auto kept = std::lower_bound(entries.begin(), entries.end(), row, byRow);
    if (kept != entries.end() && kept->row == row)
        entries.erase(kept);
    m_slots.erase(slot);
}

std::span<const PurchaseIndex::Entry> PurchaseIndex::group(const SalesRecipient& sales) const {
    // Equal first 4 bytes imply equal first 2 bytes, so the 2-byte key holds every possible pair.
    const auto found = m_groupOf.find(groupKey(sales.recipient, sales.mobile));
    if (found == m_groupOf.end())
        return {};
    return m_groups[found->second];
}

RowId PurchaseIndex::nextPair(const SalesRecipient& sales, RowId after, RowId before,
                              const std::function<bool(RowId)>& accept) const {
    const std::span<const Entry> entries = group(sales);
    for (auto entry = std::upper_bound(entries.begin(), entries.end(), after,
                                       [](RowId row, const Entry&e) { return row < e.row; });
         entry != entries.end() && (before == 0 || entry->row < before); ++entry) {
        if (entry->shippableWith(sales) && accept(entry->row))
            return entry->row;
    }
    return 0;
}

} // namespace dropship
