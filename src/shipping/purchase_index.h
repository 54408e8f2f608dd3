#pragma once
// The purchase rows grouped by what every pairing requires to be equal: the first two bytes of the
// recipient and the first three and last four bytes of the mobile number. A sales row then looks at
// the few purchases to the same recipient instead of the whole list, which makes a batch run over
// large lists grow with their sum, not their product.
//
// Each group keeps its rows in list order (row ids rise with the index) with the few facts a
// pairing reads of them, so that finding a sale's next pair is a search in its group, not a look
// at the list for every purchase in it. The groups are built side by side in one array, one
// allocation for a whole list instead of one per group; a group that changes later moves out into
// a vector of its own. Groups can be large when many rows share a key (sales and
// purchases without a mobile number share the empty one); a look through one reads the kept facts
// only.
//
// The index follows the list while the run goes on: it watches the list's changes (rows appended,
// removed, recipient, mobile, waybill or time filled in by another job or by the user) and applies
// them at the next refresh(). Between two refreshes it may hold stale facts, so callers test the
// row it names on its present cells (and ask for the next one when those do not pair).

#include "model/order_list.h"
#include "shipping/recipient_groups.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace dropship {

struct SalesRecipient;

class PurchaseIndex {
  public:
    // What a pairing reads of a purchase row, as the row held it at the last refresh.
    struct Entry {
        RowId row = 0;
        std::int64_t orderTime = 0; // dateTimeKey of its 下单时间
        char name[4] = {};          // the first bytes of 收件人
        std::uint8_t nameLength = 0;
        bool hasWaybill = false;

        // recipientMatches on the kept facts (the group already holds the mobile's parts).
        bool toRecipient(const SalesRecipient& sales) const;
        // isShippablePair on the kept facts.
        bool shippableWith(const SalesRecipient& sales) const;
    };

    explicit PurchaseIndex(const OrderList& purchases); // indexes every row present now
    ~PurchaseIndex();
    PurchaseIndex(const PurchaseIndex&) = delete;
    PurchaseIndex& operator=(const PurchaseIndex&) = delete;

    // Applies the changes the list has seen since the last refresh.
    void refresh();
    // The rows that share the sales recipient's group, in list order: a superset of the rows to
    // the same recipient.
    std::span<const Entry> group(const SalesRecipient& sales) const;
    // The first row of the group after `after` and before `before` (row ids; after 0: from the
    // first; before 0: to the last) whose kept facts pair with the sale and for which accept
    // holds; 0 when none.
    RowId nextPair(const SalesRecipient& sales, RowId after, RowId before,
                   const std::function<bool(RowId)>& accept) const;

  private:
    struct Slot {
        RowId row;
        std::uint32_t group;
    };
    // A group's entries: m_entries[begin, begin + size), or m_moved[moved] once it changed after
    // the last rebuild.
    struct Group {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
        std::int32_t moved = -1;
    };
    void reindex(RowId row);
    void forget(RowId row);
    void place(const Entry& entry, const RecipientKey& key);
    void rebuild();
    void clearGroups();
    std::vector<Slot>::iterator slotOf(RowId row);
    std::span<Entry> entriesOf(std::uint32_t group);
    std::span<const Entry> entriesOf(std::uint32_t group) const;
    std::vector<Entry>& movedEntriesOf(std::uint32_t group); // moves the group out first

    const OrderList& m_purchases;
    int m_watcher = 0;
    // The job's thread only:
    RecipientGroups m_groupOf;               // key -> index into m_groups
    std::vector<Group> m_groups;             // each group's entries ordered by row id
    std::vector<Entry> m_entries;            // the groups as the last rebuild found them
    std::vector<std::vector<Entry>> m_moved; // groups changed since
    std::vector<Slot> m_slots;               // every indexed row, ordered by id

    std::mutex m_mutex;
    std::vector<ListChange> m_pending; // guarded by m_mutex
    bool m_rebuild = false;            // guarded by m_mutex
};

} // namespace dropship
