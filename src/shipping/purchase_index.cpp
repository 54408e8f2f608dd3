/*
 * Keeps the purchase rows grouped by recipient key, so that a sale's candidate purchases are found
 * by a binary search within one group. The constructor registers a watcher that queues list
 * changes under m_mutex, then rebuild() lays every group out side by side in m_entries. refresh()
 * later drains the queue on the job's thread and sends each change to reindex, forget, clearGroups
 * or a full rebuild. The first change to a group after a rebuild copies it into its own vector in
 * m_moved, and entriesOf reads whichever copy is current. m_slots maps each indexed row id, kept
 * sorted, to its group, which is how forget and reindex find a row's old place.
 */
#include "shipping/purchase_index.h"

#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "text/date_time_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dropship {
namespace {

// These are the four cells copied into an Entry or into its key. A change to any other column
// leaves the index as it is, so the watcher drops it before taking the lock.
bool isWatchedColumn(int column) {
    return column == PurchaseColumn::Recipient || column == PurchaseColumn::Mobile ||
           column == PurchaseColumn::WaybillNumber || column == PurchaseColumn::OrderTime;
}

// Keeps at most sizeof entry.name, four bytes, of the recipient, which is the most any namePrefix
// asks for. A shorter name is kept whole, with nameLength saying how much of the array is used.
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

RecipientKey keyOf(const PackedRow& cells) {
    return RecipientKey::of(cells.cell(PurchaseColumn::Recipient), cells.cell(PurchaseColumn::Mobile));
}

// Orders entries against a row id for lower_bound; it relies on every group being sorted by row,
// which rebuild and place maintain.
const auto byRow = [](const PurchaseIndex::Entry& entry, RowId row) { return entry.row < row; };

} // namespace

// With a name prefix of 2 the group key has already fixed those two bytes, so any entry passes.
// With 4 the kept bytes must equal the sale's first four: for a 6-byte sales name the kept 4 bytes
// are compared with its first 4.
bool PurchaseIndex::Entry::toRecipient(const SalesRecipient& sales) const {
    // The group holds the first two bytes of the name and the mobile's parts already.
    return sales.namePrefix <= 2 ||
           std::string_view(name, nameLength) == firstBytes(sales.recipient, sales.namePrefix);
}

bool PurchaseIndex::Entry::shippableWith(const SalesRecipient& sales) const {
    // Follows the same tests as isShippablePair, with dateTimeKey numbers in place of DateTime
    // values: a purchase key one greater than the sale's (one second later within the same minute)
    // passes, and equal keys do not.
    return sales.orderTimeValid && toRecipient(sales) && hasWaybill && orderTime > sales.orderTimeKey;
}

PurchaseIndex::PurchaseIndex(const OrderList& purchases) : m_purchases(purchases) {
    // Watch first, then read: a change made while the rows are read is applied again at the next
    // refresh, which does no harm, instead of being missed.
    m_watcher = m_purchases.addWatcher([this](const ListChange& change) {
        // May run on a thread other than the job's, so it only appends to m_pending under the lock
        // and touches no index state.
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

void PurchaseIndex::clearGroups() {
    m_groupOf.clear();
    m_groups.clear();
    m_entries.clear();
    m_moved.clear();
    m_slots.clear();
}

void PurchaseIndex::rebuild() {
    clearGroups();
    const auto rows = static_cast<std::size_t>(m_purchases.rowCount());
    m_slots.reserve(rows);
    m_groupOf.reserve(rows); // about one group a row on lists without gaps in the mobiles: no rehashing
    std::vector<Entry> inRowOrder;
    inRowOrder.reserve(rows);
    // One pass with the list held: each row's group, and the size of every group.
    m_purchases.forEachRowWithId([&](RowId row, const PackedRow& cells) {
        // Group numbers come out as 0, 1, 2 in first-seen order, so a number equal to
        // m_groups.size() is a new key that still needs its Group record.
        const std::uint32_t group = m_groupOf.add(keyOf(cells));
        if (group == m_groups.size())
            m_groups.emplace_back();
        ++m_groups[group].size;
        // Rows arrive in id order, so m_slots ends up sorted by id without a sort, as the binary
        // search in slotOf requires.
        m_slots.push_back({row, group});
        inRowOrder.push_back(entryOf(row, cells));
    });
    // Then the groups laid out side by side; rows come in id order, so each group is in order.
    std::uint32_t begin = 0;
    // Turns sizes into start offsets and resets each size to 0 to serve as a fill counter below:
    // sizes 3, 1, 2 give begins 0, 3, 4.
    for (Group& group : m_groups) {
        group.begin = begin;
        begin += std::exchange(group.size, 0);
    }
    m_entries.resize(inRowOrder.size());
    // Second pass: each entry goes to its group's next free place. Rows are visited in id order,
    // so each group stays sorted by row.
    for (std::size_t at = 0; at < inRowOrder.size(); ++at) {
        Group& group = m_groups[m_slots[at].group];
        m_entries[group.begin + group.size++] = inRowOrder[at];
    }
}

// A moved group is read from its own vector. Otherwise the span covers its range of m_entries,
// which only rebuild and clearGroups rewrite.
std::span<PurchaseIndex::Entry> PurchaseIndex::entriesOf(std::uint32_t group) {
    Group& kept = m_groups[group];
    if (kept.moved >= 0)
        return m_moved[static_cast<std::size_t>(kept.moved)];
    return std::span<Entry>(m_entries).subspan(kept.begin, kept.size);
}

std::span<const PurchaseIndex::Entry> PurchaseIndex::entriesOf(std::uint32_t group) const {
    const Group& kept = m_groups[group];
    if (kept.moved >= 0)
        return m_moved[static_cast<std::size_t>(kept.moved)];
    return std::span<const Entry>(m_entries).subspan(kept.begin, kept.size);
}

// Copies the group out of m_entries on its first change, so inserts and erases can grow or shrink
// it without shifting its neighbours; entriesOf then ignores the old range.
std::vector<PurchaseIndex::Entry>& PurchaseIndex::movedEntriesOf(std::uint32_t group) {
    Group& kept = m_groups[group];
    if (kept.moved < 0) {
        const std::span<const Entry> entries = entriesOf(group);
        kept.moved = static_cast<std::int32_t>(m_moved.size());
        m_moved.emplace_back(entries.begin(), entries.end());
    }
    return m_moved[static_cast<std::size_t>(kept.moved)];
}

// Swaps the queue out under the lock and applies it without the lock, so the watcher can keep
// queueing meanwhile; those changes wait for the next refresh. Changes are applied in the order
// they were queued.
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
            // An append covers count rows from row on: row 10 with count 3 reindexes rows 10, 11
            // and 12.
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
            // Empties the index without reading the list.
            clearGroups();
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
    // The rebuild comes after the loop and reads the list as it is now, so whatever the loop
    // applied before it is replaced.
    if (rebuildAll)
        rebuild();
}

std::vector<PurchaseIndex::Slot>::iterator PurchaseIndex::slotOf(RowId row) {
    const auto slot = std::lower_bound(m_slots.begin(), m_slots.end(), row,
                                       [](const Slot& slot, RowId wanted) { return slot.row < wanted; });
    // Returns end() both when every slot is below the row and when the slot found holds another
    // id.
    return slot != m_slots.end() && slot->row == row ? slot : m_slots.end();
}

// For a new key, add returns the next group number and a Group record is appended for it. An entry
// whose row lies past the group's last row (the usual case for appended rows) goes to the end;
// otherwise it goes into its sorted place, and m_slots is kept sorted the same way.
void PurchaseIndex::place(const Entry& entry, const RecipientKey& key) {
    const std::uint32_t groupIndex = m_groupOf.add(key);
    if (groupIndex == m_groups.size())
        m_groups.emplace_back();
    std::vector<Entry>& group = movedEntriesOf(groupIndex);
    if (group.empty() || group.back().row < entry.row)
        group.push_back(entry);
    else
        group.insert(std::lower_bound(group.begin(), group.end(), entry.row, byRow), entry);
    const Slot slot{entry.row, groupIndex};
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
    RecipientKey key;
    // visitRow returns false when the row no longer exists.
    if (!m_purchases.visitRow(row, [&](const PackedRow& cells) {
            entry = entryOf(row, cells);
            key = keyOf(cells);
        })) {
        forget(row);
        return;
    }
    const auto slot = slotOf(row);
    // Fast path: the row is indexed and its key still leads to its current group, so only its kept
    // facts change. find returns kNone for an unknown key, and kNone never equals a group number.
    if (slot != m_slots.end() && m_groupOf.find(key) == slot->group) {
        // Same group: the entry changes in place, wherever the group is kept.
        const std::span<Entry> entries = entriesOf(slot->group);
        const auto kept = std::lower_bound(entries.begin(), entries.end(), row, byRow);
        if (kept != entries.end() && kept->row == row) {
            *kept = entry;
            return;
        }
    }
    // Either the key changed or the row was not indexed: take the row out of its old group
    // (nothing happens if it has none) and put it in the key's group.
    forget(row);
    place(entry, key);
}

void PurchaseIndex::forget(RowId row) {
    const auto slot = slotOf(row);
    // A row without a slot was never indexed or was already forgotten; returning here makes a
    // repeated removal harmless.
    if (slot == m_slots.end())
        return;
    // Moves the group out of m_entries before erasing. The Group record stays even when the group
    // empties, so its number stays valid in m_groupOf.
    std::vector<Entry>& entries = movedEntriesOf(slot->group);
    const auto kept = std::lower_bound(entries.begin(), entries.end(), row, byRow);
    if (kept != entries.end() && kept->row == row)
        entries.erase(kept);
    m_slots.erase(slot);
}

std::span<const PurchaseIndex::Entry> PurchaseIndex::group(const SalesRecipient& sales) const {
    // Equal first 4 bytes imply equal first 2 bytes, so the 2-byte key holds every possible pair.
    const std::uint32_t found = m_groupOf.find(RecipientKey::of(sales.recipient, sales.mobile));
    if (found == RecipientGroups::kNone)
        return {};
    return entriesOf(found);
}

RowId PurchaseIndex::nextPair(const SalesRecipient& sales, RowId after, RowId before,
                              const std::function<bool(RowId)>& accept) const {
    const std::span<const Entry> entries = group(sales);
    // Entries are sorted by row, so upper_bound jumps to the first row above after. The scan stops
    // at before, or runs to the group's end when before is 0, and accept is asked only about rows
    // whose kept facts already pair.
    for (auto entry = std::upper_bound(entries.begin(), entries.end(), after,
                                       [](RowId row, const Entry&e) { return row < e.row; });
         entry != entries.end() && (before == 0 || entry->row < before); ++entry) {
        if (entry->shippableWith(sales) && accept(entry->row))
            return entry->row;
    }
    return 0;
}

} // namespace dropship
