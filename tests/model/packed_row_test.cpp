#include "model/list_file.h"
#include "model/order_list.h"
#include "model/packed_row.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace dropship {
namespace {

// A list file line of the cells, and where each cell ends in it.
struct Line {
    explicit Line(const std::vector<std::string>& cells) {
        for (const std::string& cell : cells) {
            text += cell;
            ends.push_back(static_cast<std::uint32_t>(text.size()));
            text += kListSeparator;
        }
    }
    std::string text;
    std::vector<std::uint32_t> ends;
};

std::vector<std::string> cellsOf(const PackedRow& row) {
    std::vector<std::string> cells;
    row.forEachCell([&cells](std::string_view cell) { cells.emplace_back(cell); });
    return cells;
}

// Rows of n cells; every so often one far larger than an arena block.
std::vector<std::vector<std::string>> sampleRows(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int n = 0; n < count; ++n) {
        const std::size_t size = n % 50 == 7 ? 200'000 : 40 + static_cast<std::size_t>(n % 300);
        rows.push_back({std::to_string(n), std::string(size, static_cast<char>('a' + n % 26)), ""});
    }
    return rows;
}

TEST(PackedRowArena, RowsOutliveTheArenaAndGoInAnyOrder) {
    const std::vector<std::vector<std::string>> expected = sampleRows(2000); // many blocks
    std::vector<PackedRow> rows;
    {
        RowArena arena;
        for (const std::vector<std::string>& cells : expected) {
            const Line line(cells);
            rows.emplace_back(line.text, line.ends, true, arena);
        }
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t n = 0; n < order.size(); ++n)
        order[n] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (std::size_t step = 0; step < order.size(); ++step) {
        const std::size_t at = order[step];
        ASSERT_EQ(cellsOf(rows[at]), expected[at]) << at;
        EXPECT_TRUE(rows[at].plain());
        EXPECT_EQ(rows[at].line(), Line(expected[at]).text);
        rows[at] = PackedRow(); // its block goes with the last of its rows
        // The rows still held read as before.
        if (step % 97 != 0)
            continue;
        for (std::size_t later = step + 1; later < order.size(); ++later)
            ASSERT_EQ(cellsOf(rows[order[later]]), expected[order[later]]) << order[later];
    }
}

TEST(PackedRowArena, AWrittenRowMovesOutAndLeavesItsNeighboursAlone) {
    RowArena arena;
    const std::vector<std::vector<std::string>> expected = sampleRows(3);
    std::vector<PackedRow> rows;
    for (const std::vector<std::string>& cells : expected) {
        const Line line(cells);
        rows.emplace_back(line.text, line.ends, true, arena);
    }
    rows[1].setCell(2, "written\n"); // a line break: the row is no longer plain
    EXPECT_EQ(rows[1].cell(2), "written\n");
    EXPECT_EQ(rows[1].cell(1), expected[1][1]);
    EXPECT_FALSE(rows[1].plain());
    EXPECT_EQ(cellsOf(rows[0]), expected[0]);
    EXPECT_EQ(cellsOf(rows[2]), expected[2]);
    // Moves between a row of its own and rows in a block, both ways.
    rows[0] = std::move(rows[1]);
    EXPECT_EQ(rows[0].cell(2), "written\n");
    EXPECT_EQ(rows[1].columnCount(), 0);
    rows[1] = std::move(rows[2]);
    EXPECT_EQ(cellsOf(rows[1]), expected[2]);
    PackedRow moved(std::move(rows[1]));
    EXPECT_EQ(cellsOf(moved), expected[2]);
    EXPECT_EQ(rows[1].columnCount(), 0);
    // A row without cells takes no room.
    PackedRow none(std::string_view(), {}, true, arena);
    EXPECT_EQ(none.columnCount(), 0);
    EXPECT_TRUE(none.line().empty());
}

// A loaded list's rows live in shared blocks; deleting, writing, undoing and clearing them, and
// letting go of them on two threads at once, leaves every other row as it was.
TEST(PackedRowArena, ALoadedListEditedAndTakenApartOnTwoThreads) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("packed_row_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "list.txt";
    const std::vector<std::vector<std::string>> rows = sampleRows(600);
    {
        OrderList source(3);
        source.appendRows(rows);
        ASSERT_TRUE(saveList(source, file).ok);
    }
    OrderList list(3);
    ASSERT_EQ(loadList(list, file), 600);
    std::vector<std::vector<std::string>> expected = rows;
    list.setCell(5, 1, "five");
    expected[5][1] = "five";
    list.removeRow(0);
    expected.erase(expected.begin());
    TakenRows one = list.takeRow(list.rowId(10));
    list.restoreRows(std::move(one));
    EXPECT_EQ(list.snapshot(), expected);
    // Every second row on one thread, the others on this one: the same blocks let go of from both.
    std::vector<TakenRows> everySecond;
    for (int row = list.rowCount() - 1; row >= 0; row -= 2)
        everySecond.push_back(list.takeRow(list.rowId(row)));
    TakenRows others = list.takeAll();
    EXPECT_EQ(everySecond.size() + others.size(), expected.size());
    EXPECT_EQ(list.rowCount(), 0);
    std::thread other([taken = std::move(everySecond)]() mutable { taken.clear(); });
    others = TakenRows();
    other.join();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace dropship
