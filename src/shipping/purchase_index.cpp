#include "shipping/purchase_index.h"

#include "model/order_columns.h"
#include "shipping/order_matching.h"

#include <utility>

namespace dropship {
namespace {

// Each part preceded by its length, so that parts of different lengths cannot run together.
std::string bucketKey(std::string_view recipient, std::string_view mobile) {
    std::string key;
    for (std::string_view part : {firstBytes(recipient, 2), firstBytes(mobile, 3), lastBytes(mobile, 4)}) {
        key.push_back(static_cast<char>(part.size()));
        key.append(part);
    }
    return key;
}

bool isKeyColumn(int column) {
    return column == PurchaseColumn::Recipient || column == PurchaseColumn::Mobile;
}

} // namespace

PurchaseIndex::PurchaseIndex(const OrderList& purchases) : m_purchases(purchases) {
    // Watch first, then read: a change made while the rows are read is applied again at the next
    // refresh, which does no harm, instead of being missed.
    m_watcher = m_purchases.addWatcher([this](const ListChange& change) {
        if (change.kind == ListChange::Kind::CellChanged && !isKeyColumn(change.column))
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
    m_buckets.clear();
    m_keyOf.clear();
    const auto rows = static_cast<std::size_t>(m_purchases.rowCount());
    m_buckets.reserve(rows);
    m_keyOf.reserve(rows);
    for (int index = 0; index < m_purchases.rowCount(); ++index) {
        if (const RowId row = m_purchases.rowId(index))
            reindex(row);
    }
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
            m_buckets.clear();
            m_keyOf.clear();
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

void PurchaseIndex::reindex(RowId row) {
    // Read the row as it is now; a row that has gone in the meantime is forgotten.
    if (m_purchases.rowIndex(row) < 0) {
        forget(row);
        return;
    }
    std::string key = bucketKey(m_purchases.cell(row, PurchaseColumn::Recipient),
                                m_purchases.cell(row, PurchaseColumn::Mobile));
    const auto known = m_keyOf.find(row);
    if (known != m_keyOf.end() && known->second == key)
        return;
    forget(row);
    m_buckets[key].insert(row);
    m_keyOf.emplace(row, std::move(key));
}

void PurchaseIndex::forget(RowId row) {
    const auto known = m_keyOf.find(row);
    if (known == m_keyOf.end())
        return;
    const auto bucket = m_buckets.find(known->second);
    if (bucket != m_buckets.end()) {
        bucket->second.erase(row);
        if (bucket->second.empty())
            m_buckets.erase(bucket);
    }
    m_keyOf.erase(known);
}

const std::unordered_set<RowId>& PurchaseIndex::candidates(const SalesRecipient& sales) const {
    // Equal first 4 bytes imply equal first 2 bytes, so the 2-byte key holds every possible pair.
    static const std::unordered_set<RowId> none;
    const auto bucket = m_buckets.find(bucketKey(sales.recipient, sales.mobile));
    return bucket == m_buckets.end() ? none : bucket->second;
}

} // namespace dropship
