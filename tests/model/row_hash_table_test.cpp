// The open-addressing table of row ids: every operation checked against std::unordered_multimap
// on hashes chosen to collide (the same hash, and hashes of the same home slot near the table's end,
// whose clusters wrap around), with rows removed from the middle of clusters.

#include "model/row_hash_table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <unordered_map>

namespace dropship {
namespace {

using Row = RowHashTable::Row;

std::vector<Row> rowsUnder(RowHashTable& table, std::uint64_t hash) {
    std::vector<Row> rows;
    table.visit(hash, [&](Row row) {
        rows.push_back(row);
        return true;
    });
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(RowHashTable, KeepsSeveralRowsAHashAndEachRowOnce) {
    RowHashTable table;
    EXPECT_TRUE(rowsUnder(table, 5).empty());
    table.insert(5, 1);
    table.insert(5, 2);
    table.insert(5, 1);
    table.insert(1029, 3); // the same home slot in a table of 1024
    EXPECT_EQ(rowsUnder(table, 5), (std::vector<Row>{1, 2}));
    EXPECT_EQ(rowsUnder(table, 1029), std::vector<Row>{3});
    EXPECT_EQ(table.size(), 3u);
    table.clear();
    EXPECT_TRUE(rowsUnder(table, 5).empty());
    EXPECT_EQ(table.size(), 0u);
}

TEST(RowHashTable, AgreesWithAMultimapThroughGrowthAndRemovals) {
    std::mt19937_64 random(7);
    RowHashTable table;
    std::unordered_multimap<std::uint64_t, Row> reference;
    // Few distinct hashes, many of them sharing a home slot near the end of the table.
    const auto someHash = [&] {
        const std::uint64_t base = 1000 + random() % 24;
        return base + 1024 * (random() % 4);
    };
    Row next = 1;
    for (int step = 0; step < 20000; ++step) {
        const std::uint64_t hash = someHash();
        if (random() % 3 != 0) {
            table.insert(hash, next);
            reference.emplace(hash, next);
            ++next;
            continue;
        }
        // Remove every row under the hash that the reference drops (one in two).
        std::vector<Row> kept;
        table.visit(hash, [&](Row row) {
            const bool keep = row % 2 == 0;
            if (keep)
                kept.push_back(row);
            return keep;
        });
        std::erase_if(reference,
                      [&](const auto& entry) { return entry.first == hash && entry.second % 2 != 0; });
        std::vector<Row> expected;
        for (auto [first, last] = reference.equal_range(hash); first != last; ++first)
            expected.push_back(first->second);
        std::sort(expected.begin(), expected.end());
        std::sort(kept.begin(), kept.end());
        ASSERT_EQ(kept, expected) << "step " << step;
    }
    EXPECT_EQ(table.size(), reference.size());
    for (std::uint64_t base = 1000; base < 1024; ++base)
        for (std::uint64_t wrap = 0; wrap < 4; ++wrap) {
            const std::uint64_t hash = base + 1024 * wrap;
            std::vector<Row> expected;
            for (auto [first, last] = reference.equal_range(hash); first != last; ++first)
                expected.push_back(first->second);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(rowsUnder(table, hash), expected) << hash;
        }
}

} // namespace
} // namespace dropship
