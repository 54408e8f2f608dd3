#include "model/order_number_index.h"

#include <algorithm>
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

std::vector<RowId> OrderNumberIndex::sorted(std::vector<RowId> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

void OrderNumberIndex::add(RowId row) {
    std::vector<std::string> cells(static_cast<std::size_t>(m_keyColumns.back()) + 1);
    for (const int column : m_keyColumns)
        cells[static_cast<std::size_t>(column)] = m_list.cell(row, column); // empty once the row is gone
    if (const auto hash = hashOf(cells))
        m_rows.insert(*hash, row);
}

void OrderNumberIndex::add(RowId row, std::uint64_t hash) {
    m_rows.insert(hash, row);
    m_added.push_back(row);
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
    {
        std::lock_guard lock(m_mutex);
        m_applied.swap(m_pending); // both keep their memory: a merge refreshes for every record
    }
    bool rebuildAll = false;
    for (const ListChange& change : m_applied) {
        switch (change.kind) {
        case ListChange::Kind::Appended:
            for (int offset = 0; offset < change.count; ++offset) {
                const RowId row = change.row + static_cast<RowId>(offset);
                if (std::find(m_added.begin(), m_added.end(), row) == m_added.end())
                    add(row);
            }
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
    m_applied.clear();
    m_added.clear();
    if (rebuildAll)
        rebuild();
}

} // namespace dropship
