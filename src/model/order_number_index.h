#pragma once
// The rows of an order list by the cells that name an order (the sales list's 订单号; the purchase
// list's 淘宝阿里单 with 订单号), so that a fetch that merges its records into the list finds the
// known orders without reading the whole list: the cost of a merge grows with the records merged,
// not with the list.
//
// The index follows the list for as long as it lives: it watches the list's changes (rows appended,
// removed, put back, the list cleared, a key cell written) and applies them at the next refresh().
// Rows are kept under a hash of their key, so rowsOf() may name a row whose key is another one or
// that has gone since: callers test each row on its present cells (keyOf). A row with an empty
// order number is not indexed: such a row names no order.

#include "model/order_list.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // The key of a row's cells (empty when its order number is empty); cells as many as the list
    // has columns, or at least up to the last key column.
    template <class Cells> std::string keyOf(const Cells& cells) const {
        std::string key;
        for (const int column : m_keyColumns)
            appendKeyPart(key, std::string_view(cells[static_cast<std::size_t>(column)]));
        return std::string_view(cells[static_cast<std::size_t>(m_keyColumns.back())]).empty() ? std::string()
                                                                                              : key;
    }
    std::string keyOf(RowId row) const; // empty when the row is gone

    // Applies the list's changes since the last refresh. One thread at a time (refresh and rowsOf).
    void refresh();
    // The rows that may hold the key, ascending (list order); none for the empty key.
    std::vector<RowId> rowsOf(std::string_view key) const;

    const OrderList& list() const { return m_list; }

  private:
    static void appendKeyPart(std::string& key, std::string_view part);
    static std::uint64_t hashOf(std::string_view key);
    void add(RowId row);
    void rebuild();

    const OrderList& m_list;
    const std::vector<int> m_keyColumns;
    int m_watcher = 0;
    // Rows by the hash of their key; stale entries (a row gone, or its key changed) are dropped
    // when a lookup meets them. The refreshing thread only.
    mutable std::unordered_multimap<std::uint64_t, RowId> m_rows;

    std::mutex m_mutex;
    std::vector<ListChange> m_pending; // guarded by m_mutex
};

} // namespace dropship
