#pragma once
// The rows of an order list by the cells that name an order (the sales list's 订单号; the purchase
// list's 淘宝阿里单 with 订单号), so that a fetch that merges its records into the list finds the
// known orders without reading the whole list: the cost of a merge grows with the records merged,
// not with the list.
//
// The index follows the list for as long as it lives: it watches the list's changes (rows appended,
// removed, put back, the list cleared, a key cell written) and applies them at the next refresh().
// Rows are kept under a hash of their key cells; a lookup tests each row on its present cells and
// drops the ones that have gone or hold another order now. A row with an empty order number is not
// indexed: such a row names no order.

#include "model/order_list.h"
#include "model/row_hash_table.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

class OrderNumberIndex {
  public:
    // keyColumns: the cells that together name an order, the order number last (an empty order
    // number leaves a row out of the index). Indexes every row present now.
    OrderNumberIndex(const OrderList& list, std::vector<int> keyColumns);
    ~OrderNumberIndex();
    OrderNumberIndex(const OrderNumberIndex&) = delete;
    OrderNumberIndex& operator=(const OrderNumberIndex&) = delete;

    // The hash of an order's key cells (cells of a row, indexed by column, at least up to the last
    // key column); none when its order number is empty.
    template <class Cells> std::optional<std::uint64_t> hashOf(const Cells& cells) const {
        std::uint64_t hash = 0;
        std::string_view part;
        for (const int column : m_keyColumns) {
            part = cells[static_cast<std::size_t>(column)];
            // Each part mixed in on its own, so that parts cannot run together into another key.
            hash = (hash ^ std::hash<std::string_view>{}(part)) * 0x9E3779B97F4A7C15ull + part.size();
        }
        return part.empty() ? std::nullopt : std::optional<std::uint64_t>(hash);
    }
    // Whether two rows' cells name the same order (the key cells equal, the order number not empty).
    template <class A, class B> bool sameOrder(const A& a, const B& b) const {
        for (const int column : m_keyColumns) {
            if (std::string_view(a[static_cast<std::size_t>(column)]) !=
                std::string_view(b[static_cast<std::size_t>(column)]))
                return false;
        }
        return !std::string_view(a[static_cast<std::size_t>(m_keyColumns.back())]).empty();
    }

    // Applies the list's changes since the last refresh. One thread at a time (refresh, rowsOf and
    // add).
    void refresh();
    // The rows whose key cells are those of cells, ascending (list order); none for an empty order
    // number.
    template <class Cells> std::vector<RowId> rowsOf(const Cells& cells) {
        std::vector<RowId> rows;
        if (const auto hash = hashOf(cells)) {
            m_rows.visit(*hash, [&](RowId row) {
                if (!holds(row, cells))
                    return false; // the row has gone, or holds another order now
                rows.push_back(row);
                return true;
            });
        }
        return sorted(std::move(rows));
    }
    // Indexes a row appended by the caller under the hash of its key, known already: the refresh
    // that meets its append does not read it again.
    void add(RowId row, std::uint64_t hash);

    const OrderList& list() const { return m_list; }

  private:
    template <class Cells> bool holds(RowId row, const Cells& cells) const {
        for (const int column : m_keyColumns) {
            if (m_list.cell(row, column) != std::string_view(cells[static_cast<std::size_t>(column)]))
                return false;
        }
        return true;
    }
    static std::vector<RowId> sorted(std::vector<RowId> rows);
    void add(RowId row);
    void rebuild();

    const OrderList& m_list;
    const std::vector<int> m_keyColumns;
    int m_watcher = 0;
    RowHashTable m_rows;               // rows by the hash of their key; the refreshing thread's
    std::vector<RowId> m_added;        // rows add() indexed since the last refresh
    std::vector<ListChange> m_applied; // the refreshing thread's; kept for its memory

    std::mutex m_mutex;
    std::vector<ListChange> m_pending; // guarded by m_mutex
};

} // namespace dropship
