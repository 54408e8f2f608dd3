#pragma once
// Row ids under 64-bit hashes, several rows a hash allowed: an open-addressing table with linear
// probing, each slot the hash and the row side by side, so that a lookup in a table of 100,000
// rows mostly reads one cache line (a node-based multimap chases two or three pointers, and a
// merge looks up every record it merges).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dropship {

class RowHashTable {
  public:
    using Row = std::uint64_t; // 0 is no row

    void clear();
    void reserve(std::size_t rows);
    std::size_t size() const { return m_count; }

    // Adds the row under the hash unless it is there already.
    void insert(std::uint64_t hash, Row row);
    // Calls keep(row) for every row under the hash; a row for which it returns false is removed.
    template <class Keep> void visit(std::uint64_t hash, Keep&& keep) {
        if (m_slots.empty())
            return;
        std::size_t at = hash & mask();
        while (m_slots[at].row != 0) {
            if (m_slots[at].hash == hash && !keep(m_slots[at].row)) {
                erase(at); // a later row of the cluster may now stand here: look at it again
                continue;
            }
            at = (at + 1) & mask();
        }
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        Row row = 0;
    };
    std::size_t mask() const { return m_slots.size() - 1; }
    void place(std::uint64_t hash, Row row);
    void erase(std::size_t at);
    void grow(std::size_t slots);

    std::vector<Slot> m_slots; // a power of two, at most half full
    std::size_t m_count = 0;
};

} // namespace dropship
