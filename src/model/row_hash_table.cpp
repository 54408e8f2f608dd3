#include "model/row_hash_table.h"

#include <bit>

namespace dropship {

void RowHashTable::clear() {
    m_slots.assign(m_slots.size(), Slot{});
    m_count = 0;
}

void RowHashTable::reserve(std::size_t rows) {
    if (2 * rows > m_slots.size())
        grow(std::bit_ceil(2 * rows));
}

void RowHashTable::insert(std::uint64_t hash, Row row) {
    bool present = false;
    visit(hash, [&](Row held) {
        present = present || held == row;
        return true;
    });
    if (present)
        return;
    if (2 * (m_count + 1) > m_slots.size())
        grow(m_slots.empty() ? 1024 : 2 * m_slots.size());
    place(hash, row);
    ++m_count;
}

void RowHashTable::place(std::uint64_t hash, Row row) {
    std::size_t at = hash & mask();
    while (m_slots[at].row != 0)
        at = (at + 1) & mask();
    m_slots[at] = Slot{hash, row};
}

void RowHashTable::erase(std::size_t at) {
    // Backward shift: every later slot of the cluster that may stand in the gap moves into it, so
    // that no probe stops early at the gap.
    std::size_t gap = at;
    for (std::size_t next = (gap + 1) & mask(); m_slots[next].row != 0; next = (next + 1) & mask()) {
        const std::size_t home = m_slots[next].hash & mask();
        // The slot at next may move into the gap when its home is not in (gap, next], cyclically.
        const bool homeAfterGap = gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
        if (!homeAfterGap) {
            m_slots[gap] = m_slots[next];
            gap = next;
        }
    }
    m_slots[gap] = Slot{};
    --m_count;
}

void RowHashTable::grow(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    for (const Slot& slot : old)
        if (slot.row != 0)
            place(slot.hash, slot.row);
}

} // namespace dropship
