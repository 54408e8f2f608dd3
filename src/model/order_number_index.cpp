#include "model/order_number_index.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace dropship {

OrderNumberIndex::OrderNumberIndex(const OrderList& list, std::vector<int> keyColumns)
    : m_list(list), m_keyColumns(std::move(keyColumns)) {
    // Watch first, then read: a change made while the rows are read is applied again at the next
    // refresh, which does no harm, instead of being missed.
    m_watcher = m_list.addWatcher([this](const ListChange& change) {
        if (change.kind == ListChange::Kind::CellChanged &&
            std::find(m_keyColumns.begin(), m_keyColumns.end(), change.column) == m_keyColumns.end())
            return;
        std::lock_guard lock(m_mutex);
        m_pending.push_back(change);
    });
    rebuild();
}

OrderNumberIndex::~OrderNumberIndex() {
    m_list.removeWatcher(m_watcher);
}

void OrderNumberIndex::appendKeyPart(std::string& key, std::string_view part) {
    // Each part preceded by its length, so that parts cannot run together into another key.
    const auto size = static_cast<std::uint32_t>(part.size());
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(part);
}

std::uint64_t OrderNumberIndex::hashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

std::string OrderNumberIndex::keyOf(RowId row) const {
    std::string key;
    bool emptyNumber = true; // the order number is the last key column
    for (const int column : m_keyColumns) {
        const std::string cell = m_list.cell(row, column);
        appendKeyPart(key, cell);
        emptyNumber = cell.empty();
    }
    return emptyNumber ? std::string() : key;
}

void OrderNumberIndex::add(RowId row) {
    const std::string key = keyOf(row); // empty for a row that has gone meanwhile
    if (key.empty())
        return;
    const std::uint64_t hash = hashOf(key);
    const auto [first, last] = m_rows.equal_range(hash);
    if (std::none_of(first, last, [row](const auto& entry) { return entry.second == row; }))
        m_rows.emplace(hash, row);
}

void OrderNumberIndex::rebuild() {
    m_rows.clear();
    const int rows = m_list.rowCount();
    m_rows.reserve(static_cast<std::size_t>(rows));
    for (int index = 0; index < m_list.rowCount(); ++index) {
        if (const RowId row = m_list.rowId(index))
            add(row);
    }
}

void OrderNumberIndex::refresh() {
    std::vector<ListChange> changes;
    {
        std::lock_guard lock(m_mutex);
        changes.swap(m_pending);
    }
    bool rebuildAll = false;
    for (const ListChange& change : changes) {
        switch (change.kind) {
        case ListChange::Kind::Appended:
            for (int offset = 0; offset < change.count; ++offset)
                add(change.row + static_cast<RowId>(offset));
            break;
        case ListChange::Kind::CellChanged:
            add(change.row); // its entry under the old key is dropped when a lookup meets it
            break;
        case ListChange::Kind::Removed:
            break; // dropped when a lookup meets it
        case ListChange::Kind::Cleared:
            m_rows.clear();
            break;
        case ListChange::Kind::Restored:
            for (const RowId row : *change.restored)
                add(row);
            break;
        default: // a kind of change this index does not know: read everything again
            rebuildAll = true;
            break;
        }
    }
    if (rebuildAll)
        rebuild();
}

std::vector<RowId> OrderNumberIndex::rowsOf(std::string_view key) const {
    std::vector<RowId> rows;
    if (key.empty())
        return rows;
    auto [entry, last] = m_rows.equal_range(hashOf(key));
    while (entry != last) {
        if (keyOf(entry->second) == key) {
            rows.push_back(entry->second);
            ++entry;
        } else {
            entry = m_rows.erase(entry); // the row has gone, or holds another order now
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace dropship
