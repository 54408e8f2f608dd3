// Undo of the deleting and overwriting list commands: rows come back whole, in their places,
// with the rows appended since kept after them; a job's later write is not undone.
#include "model/list_undo.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds count rows of three cells to fit the three-column lists used here, for example
// numbered(2) gives {"1","r1",""} and {"2","r2",""}; a different tag tells two batches apart.
Rows numbered(int count, const std::string& tag = "r") {
    Rows rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back({std::to_string(n), tag + std::to_string(n), ""});
    return rows;
}

// Keeps each change the list reports, in the order reported, so tests can check them by index.
struct Recorder {
    std::vector<ListChange> changes;
    void attach(OrderList& list) {
        list.setObserver([this](const ListChange& change) { changes.push_back(change); });
    }
};

// One "delete all" step must restore the five rows with their old ids ahead of a row appended
// after the delete, and report the list, the first restored row's id and the step's label.
TEST(ListUndo, DeleteAllComesBackWholeBeforeRowsAppendedSince) {
    OrderList list(3);
    list.appendRows(numbered(5));
    const std::vector<RowId> ids = {list.rowId(0), list.rowId(4)};
    ListUndo undo;
    ASSERT_TRUE(undo.deleteAll(list, "delete all"));
    EXPECT_EQ(list.rowCount(), 0);
    list.appendRows({{"6", "new", ""}}); // a job goes on appending
    const auto undone = undo.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->list, &list);
    EXPECT_EQ(undone->row, ids[0]);
    EXPECT_EQ(undone->label, "delete all");
    Rows expected = numbered(5);
    expected.push_back({"6", "new", ""});
    EXPECT_EQ(list.snapshot(), expected);
    EXPECT_EQ(list.rowId(0), ids[0]);
    EXPECT_EQ(list.rowId(4), ids[1]);
    // The only step has been used, so nothing is left to undo.
    EXPECT_FALSE(undo.canUndo());
}

// Rows deleted one by one and taken back in any order end where they were.
struct DeleteOrder {
    // The ids are read before any delete, so later deletes cannot shift which row an index means.
    std::vector<int> deleted; // indexes into the original five rows
};

class ListUndoRows : public testing::TestWithParam<DeleteOrder> {};

// Whatever the delete order, undoing every step must give the first snapshot and the same id at
// each index.
TEST_P(ListUndoRows, EachRowGoesBackBetweenItsNeighbours) {
    OrderList list(3);
    list.appendRows(numbered(5));
    std::vector<RowId> original;
    for (int n = 0; n < 5; ++n)
        original.push_back(list.rowId(n));
    ListUndo undo;
    for (int index : GetParam().deleted)
        ASSERT_TRUE(undo.deleteRow(list, original[static_cast<std::size_t>(index)], "delete row"));
    EXPECT_EQ(list.rowCount(), 5 - static_cast<int>(GetParam().deleted.size()));
    // undo() is empty once no step is left, which ends the loop.
    while (undo.undo()) {
    }
    EXPECT_EQ(list.snapshot(), numbered(5));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(list.rowId(n), original[static_cast<std::size_t>(n)]);
}

// One middle row, both ends in either order, a run of neighbours, and all five in a shuffled
// order.
INSTANTIATE_TEST_SUITE_P(Orders, ListUndoRows,
                         testing::Values(DeleteOrder{{2}}, DeleteOrder{{0, 4}}, DeleteOrder{{4, 0}},
                                         DeleteOrder{{1, 2, 3}}, DeleteOrder{{3, 1, 0, 4, 2}}));

// The clear takes only the four rows still present, so undoing it gives four rows, and undoing the
// older step then puts row 3 back at index 2; steps come back newest first, as nextLabel shows.
TEST(ListUndo, RowDeletedThenListClearedComesBackInPlace) {
    OrderList list(3);
    list.appendRows(numbered(5));
    ListUndo undo;
    ASSERT_TRUE(undo.deleteRow(list, list.rowId(2), "row"));
    ASSERT_TRUE(undo.deleteAll(list, "all"));
    EXPECT_EQ(undo.nextLabel(), "all");
    undo.undo();
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(undo.nextLabel(), "row");
    undo.undo();
    EXPECT_EQ(list.snapshot(), numbered(5));
}

// Each command that would change nothing returns false and records no step: an empty list, an
// unknown id 42, a column already empty, a cell already empty, and an unknown row.
TEST(ListUndo, CommandsThatChangeNothingAddNoStep) {
    OrderList list(3);
    ListUndo undo;
    EXPECT_FALSE(undo.deleteAll(list, "all"));
    EXPECT_FALSE(undo.deleteRow(list, 42, "row"));
    list.appendRows({{"1", "", ""}});
    EXPECT_FALSE(undo.setColumn(list, 2, "", "column"));
    EXPECT_FALSE(undo.setCells(list, list.rowId(0), {{1, ""}}, "mark"));
    EXPECT_FALSE(undo.setCells(list, 42, {{1, "x"}}, "mark"));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.undo());
}

// Undoing the column clear restores row 0's "done" but keeps row 1's "again", written after the
// clear; row 2 was already empty.
TEST(ListUndo, CellsGoBackUnlessAJobWroteThemSince) {
    OrderList list(3);
    list.appendRows({{"1", "SF1", "done"}, {"2", "YT2", "done"}, {"3", "", ""}});
    ListUndo undo;
    ASSERT_TRUE(undo.setColumn(list, 2, "", "clear column"));
    EXPECT_EQ(list.cell(0, 2), "");
    list.setCell(list.rowId(1), 2, "again"); // a job marks row 1 after the clear
    undo.undo();
    EXPECT_EQ(list.snapshot(), (Rows{{"1", "SF1", "done"}, {"2", "YT2", "again"}, {"3", "", ""}}));

    // A cell-setting step reports the row it touched when undone.
    ASSERT_TRUE(undo.setCells(list, list.rowId(0), {{1, ""}, {2, ""}}, "unmark"));
    EXPECT_EQ(list.rowCells(0), (std::vector<std::string>{"1", "", ""}));
    const auto undone = undo.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->row, list.rowId(0));
    EXPECT_EQ(list.rowCells(0), (std::vector<std::string>{"1", "SF1", "done"}));
}

// With room for two steps, the third delete drops the oldest, so two undos bring back rows 2 and 3
// but row 1 stays deleted.
TEST(ListUndo, KeepsOnlyTheNewestSteps) {
    OrderList list(3);
    list.appendRows(numbered(4));
    ListUndo undo(2);
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(undo.deleteRow(list, list.rowId(0), "row " + std::to_string(n + 1)));
    EXPECT_EQ(undo.size(), 2u);
    undo.undo();
    undo.undo();
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(list.snapshot(), (Rows{{"2", "r2", ""}, {"3", "r3", ""}, {"4", "r4", ""}}));
}

// In this fresh list the rows got ids 1 to 4, so the second take holds id 4 and the first id 2;
// each restore reports those ids as Restored and raises the change count by one.
TEST(OrderListRestore, ReportsTheRowsPutBackAndSkipsRowsPresent) {
    OrderList list(3);
    list.appendRows(numbered(4));
    TakenRows first = list.takeRow(list.rowId(1));
    TakenRows second = list.takeRow(list.rowId(2)); // was index 3
    Recorder recorder;
    recorder.attach(list);
    const std::uint64_t before = list.changeCount();
    list.restoreRows(std::move(second));
    list.restoreRows(std::move(first));
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0].kind, ListChange::Kind::Restored);
    ASSERT_TRUE(recorder.changes[0].restored);
    EXPECT_EQ(*recorder.changes[0].restored, std::vector<RowId>{4});
    EXPECT_EQ(*recorder.changes[1].restored, std::vector<RowId>{2});
    EXPECT_EQ(list.changeCount(), before + 2);
    EXPECT_EQ(list.snapshot(), numbered(4));

    // The four restored rows go before row 5, appended after the take, which ends at index 4.
    TakenRows all = list.takeAll();
    list.appendRows({{"5", "r5", ""}});
    list.restoreRows(std::move(all));
    EXPECT_EQ(recorder.changes.back().count, 4);
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.rowIndex(5), 4);
}

// Writing the text a cell already holds leaves the count as it was; a different text raises it by
// exactly one.
TEST(OrderListRestore, ChangeCountRisesOnlyWithChanges) {
    OrderList list(3);
    const std::uint64_t start = list.changeCount();
    list.appendRows(numbered(2));
    EXPECT_GT(list.changeCount(), start);
    const std::uint64_t afterAppend = list.changeCount();
    list.setCell(0, 1, "r1"); // the text it holds already
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.changeCount(), afterAppend);
    list.setCell(0, 1, "other");
    EXPECT_EQ(list.changeCount(), afterAppend + 1);
}

} // namespace
} // namespace dropship
