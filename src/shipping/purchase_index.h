#pragma once
// The purchase rows grouped by what every pairing requires to be equal: the first two bytes of the
// recipient and the first three and last four bytes of the mobile number. A sales row then looks at
// the few purchases to the same recipient instead of the whole list, which makes a batch run over
// large lists grow with their sum, not their product.
//
// The index follows the list while the run goes on: it watches the list's changes (rows appended,
// removed, recipient or mobile filled in by another job or by the user) and applies them at the next
// refresh(). Between two refreshes it may hold stale entries but never misses a row whose present
// cells would pair: candidates() is a superset, and callers test each candidate on its present cells.

#include "model/order_list.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dropship {

struct SalesRecipient;

class PurchaseIndex {
  public:
    explicit PurchaseIndex(const OrderList& purchases); // indexes every row present now
    ~PurchaseIndex();
    PurchaseIndex(const PurchaseIndex&) = delete;
    PurchaseIndex& operator=(const PurchaseIndex&) = delete;

    // Applies the changes the list has seen since the last refresh.
    void refresh();
    // The purchase rows that could pair with the sales recipient, in no particular order.
    const std::unordered_set<RowId>& candidates(const SalesRecipient& sales) const;

  private:
    void reindex(RowId row);
    void forget(RowId row);
    void rebuild();

    const OrderList& m_purchases;
    int m_watcher = 0;
    std::unordered_map<std::string, std::unordered_set<RowId>> m_buckets; // the job's thread only
    std::unordered_map<RowId, std::string> m_keyOf;                       // the job's thread only

    std::mutex m_mutex;
    std::vector<ListChange> m_pending; // guarded by m_mutex
    bool m_rebuild = false;            // guarded by m_mutex
};

} // namespace dropship
