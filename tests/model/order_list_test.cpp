/*
 * Unit tests for OrderList, checked only through its public calls. They cover appending, reading
 * and writing cells by row index or by row id, removing and clearing rows, and that out-of-range
 * calls change nothing. They also check the change reports sent to the observer and to watchers,
 * row search with findRow, and appending with an ordinal column. Recorder and sameChange let a
 * test compare the reported changes against an expected list.
 */
#include "model/order_columns.h"
#include "model/order_list.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows threeRows() {
    return {{"1", "a"}, {"2", "b"}, {"3", "c"}};
}

// Records every change the list reports.
struct Recorder {
    // Changes are kept in the order the list reports them, so a test can compare them one by one.
    std::vector<ListChange> changes;
    void attach(OrderList& list) {
        list.setObserver([this](const ListChange& change) { changes.push_back(change); });
    }
};

// Compares kind, row, index, count and column only; any other member of ListChange, such as the
// restored rows, is ignored.
bool sameChange(const ListChange& a, const ListChange& b) {
    return a.kind == b.kind && a.row == b.row && a.index == b.index && a.count == b.count &&
           a.column == b.column;
}

TEST(OrderList, AppendsReadsWritesAndRemoves) {
    OrderList list(SalesColumn::Count);
    EXPECT_EQ(list.columnCount(), 13);
    EXPECT_EQ(list.rowCount(), 0);
    const OrderList::Appended first = list.appendRow();
    const OrderList::Appended second = list.appendRow();
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, 1);
    // Ids start above zero because zero is what rowId returns for a row that does not exist.
    EXPECT_NE(first.id, 0u);
    EXPECT_LT(first.id, second.id);
    EXPECT_EQ(list.rowCount(), 2);
    // A new row holds one empty cell for each column.
    EXPECT_EQ(list.rowCells(1), std::vector<std::string>(13));

    // An int argument addresses a row by index, and a RowId argument addresses it by id. Index 1
    // and second.id are the same row here, so a write through one reads back through the other.
    list.setCell(1, SalesColumn::OrderNumber, "123");
    // High-bit bytes are stored and read back byte for byte.
    list.setCell(second.id, SalesColumn::Recipient, "\xD5\xC5\xC8\xFD");
    EXPECT_EQ(list.cell(1, SalesColumn::OrderNumber), "123");
    EXPECT_EQ(list.cell(second.id, SalesColumn::OrderNumber), "123");
    EXPECT_EQ(list.cell(1, SalesColumn::Recipient), "\xD5\xC5\xC8\xFD");

    list.removeRow(0);
    EXPECT_EQ(list.rowCount(), 1);
    // The surviving row moves to index 0 and keeps its cells.
    EXPECT_EQ(list.cell(0, SalesColumn::OrderNumber), "123");
    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.snapshot().empty());
}

TEST(OrderList, AppendRowsPadsShortRowsAndDropsExtraCells) {
    OrderList list(3);
    // The rows become {"a","",""}, {"b","c","d"} (cells "d" and beyond past column 2 are cut) and
    // an all-empty row.
    list.appendRows({{"a"}, {"b", "c", "d", "e"}, {}});
    EXPECT_EQ(list.snapshot(), (Rows{{"a", "", ""}, {"b", "c", "d"}, {"", "", ""}}));
}

TEST(OrderList, CellWritesOfOtherLengthsKeepNeighbours) {
    OrderList list(4);
    list.appendRows({{"one", "two", "three", "four"}});
    // Each write changes the length of one cell; the cells before and after it must not shift or
    // be overwritten.
    list.setCell(0, 1, std::string(300, 'x')); // grows the row
    list.setCell(0, 2, "");                    // shrinks it
    list.setCell(0, 0, "\xB0\xA1");
    EXPECT_EQ(list.rowCells(0), (std::vector<std::string>{"\xB0\xA1", std::string(300, 'x'), "", "four"}));
    list.setCell(0, 1, "y");
    EXPECT_EQ(list.rowCells(0), (std::vector<std::string>{"\xB0\xA1", "y", "", "four"}));
}

// Out-of-range reads give the empty text; out-of-range writes and deletes change nothing and
// report nothing.
struct OutOfRangeCase {
    // The name is used only to label the instantiated test.
    const char* name;
    int row;
    int column;
};

class OrderListOutOfRange : public testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OrderListOutOfRange, ReadsEmptyAndChangesNothing) {
    const OutOfRangeCase& c = GetParam();
    OrderList list(2);
    list.appendRows(threeRows());
    Recorder recorder;
    // The recorder is attached after the rows are appended, so it can only see changes made by the
    // out-of-range calls.
    recorder.attach(list);

    EXPECT_EQ(list.cell(c.row, c.column), "");
    list.setCell(c.row, c.column, "x");
    EXPECT_EQ(list.snapshot(), threeRows());
    // rowId, rowCells and removeRow take only a row, so they are tried only when the column is in
    // range and the row alone is bad.
    if (c.column >= 0 && c.column < 2) { // a bad row with a good column
        EXPECT_EQ(list.rowId(c.row), 0u);
        EXPECT_TRUE(list.rowCells(c.row).empty());
        list.removeRow(c.row);
        EXPECT_EQ(list.snapshot(), threeRows());
    }
    EXPECT_TRUE(recorder.changes.empty());
}

// Each instance is named after its case, as in Rows/OrderListOutOfRange.PastEnd.
INSTANTIATE_TEST_SUITE_P(Rows, OrderListOutOfRange,
                         testing::Values(OutOfRangeCase{"NoSelection", -1, 0},
                                         OutOfRangeCase{"PastEnd", 3, 1},
                                         OutOfRangeCase{"FarNegative", -100, 1},
                                         OutOfRangeCase{"NegativeColumn", 0, -1},
                                         OutOfRangeCase{"ColumnPastEnd", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderList, OutOfRangeOnAnEmptyList) {
    OrderList list(2);
    // On an empty list row 0 is already out of range, and an id the list never gave out has index
    // -1.
    EXPECT_EQ(list.cell(0, 0), "");
    list.setCell(0, 0, "x");
    list.removeRow(0);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.rowIndex(RowId{1}), -1);
    EXPECT_EQ(list.cell(RowId{1}, 0), "");
}

TEST(OrderList, DeletingRowThreeOfFiveKeepsTheOtherOrdinals) {
    OrderList list(PurchaseColumn::Count);
    for (int n = 1; n <= 5; ++n) {
        const auto appended = list.appendRow();
        // index + 1 gives the texts "1" to "5". They are plain cell text, so removing a row does
        // not renumber them.
        list.setCell(appended.id, PurchaseColumn::No, std::to_string(appended.index + 1));
    }
    list.removeRow(2);
    std::vector<std::string> ordinals;
    for (int row = 0; row < list.rowCount(); ++row)
        ordinals.push_back(list.cell(row, PurchaseColumn::No));
    EXPECT_EQ(ordinals, (std::vector<std::string>{"1", "2", "4", "5"}));
}

TEST(OrderList, RowIdFollowsItsRowAcrossDeletionsBeforeIt) {
    OrderList list(2);
    list.appendRows({{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}});
    // The row at index 3 holds "r3". Two removals before it move it to index 1, and its id still
    // finds it there.
    const RowId job = list.rowId(3); // a job read its input from row 3
    list.removeRow(0);
    list.removeRow(0);
    EXPECT_EQ(list.rowIndex(job), 1);
    EXPECT_EQ(list.cell(job, 0), "r3");
    list.setCell(job, 1, "result");
    EXPECT_EQ(list.snapshot(), (Rows{{"r2", ""}, {"r3", "result"}, {"r4", ""}}));
    list.removeRow(2); // a deletion after the row changes nothing for it
    EXPECT_EQ(list.rowIndex(job), 1);
}

TEST(OrderList, WritesIntoADeletedRowAreDropped) {
    OrderList list(2);
    list.appendRows(threeRows());
    const RowId removed = list.rowId(1);
    const RowId cleared = list.rowId(2);
    list.removeRow(1);
    // Attached after the removal, so the late write below must not be reported.
    Recorder recorder;
    recorder.attach(list);
    list.setCell(removed, 1, "late");
    EXPECT_EQ(list.rowIndex(removed), -1);
    EXPECT_EQ(list.cell(removed, 0), "");
    EXPECT_EQ(list.snapshot(), (Rows{{"1", "a"}, {"3", "c"}}));
    EXPECT_TRUE(recorder.changes.empty());

    // Ids are never used again, so a job's id cannot land in a row appended after a clear.
    list.clear();
    list.appendRows(threeRows());
    list.setCell(cleared, 1, "late");
    EXPECT_EQ(list.rowIndex(cleared), -1);
    EXPECT_EQ(list.snapshot(), threeRows());
}

TEST(OrderList, ReportsEveryChangeInOrder) {
    OrderList list(3);
    Recorder recorder;
    recorder.attach(list);
    using K = ListChange::Kind;

    const auto first = list.appendRow();
    list.appendRows({{"a"}, {"b"}, {"c"}});
    list.setCell(2, 1, "x");
    // Writing the text a cell already holds is not reported.
    list.setCell(2, 1, "x"); // the same text again is no change
    list.removeRow(0);
    list.appendRows({}); // nothing appended, nothing reported
    list.clear();

    // The three rows of appendRows come as one change with consecutive ids from first.id + 1, at
    // index 1 with count 3. The cell write to index 2 names that row's id (first.id + 2), count 0
    // and column 1.
    const std::vector<ListChange> expected{
        {K::Appended, first.id, 0, 1},
        {K::Appended, first.id + 1, 1, 3},
        {K::CellChanged, first.id + 2, 2, 0, 1},
        {K::Removed, first.id, 0},
        {K::Cleared},
    };
    ASSERT_EQ(recorder.changes.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_TRUE(sameChange(recorder.changes[n], expected[n])) << "change " << n;
}

TEST(OrderList, ForEachRowVisitsRowsInOrder) {
    OrderList list(2);
    list.appendRows(threeRows());
    std::vector<std::string> seen;
    // Each visit gets the stored PackedRow, so the cell is copied into a string before the row
    // goes.
    list.forEachRow([&seen](const PackedRow& row) { seen.emplace_back(row.cell(1)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

struct FindCase {
    const char* name;
    int fromRow;
    int firstColumn;
    int lastColumn;
    const char* text;
    int expected;
};

class OrderListFind : public testing::TestWithParam<FindCase> {};

TEST_P(OrderListFind, FindsTheFirstMatchingRowFromTheStart) {
    const FindCase& c = GetParam();
    OrderList list(3);
    // Rows {"1","5","x"}, {"5","y","z"}, {"6","x","5"}. The search starts at fromRow and goes
    // down, looking at columns firstColumn to lastColumn inclusive.
    list.appendRows({{"1", "5", "x"}, {"5", "y", "z"}, {"6", "x", "5"}});
    const std::string wanted = c.text;
    EXPECT_EQ(list.findRow(c.fromRow, c.firstColumn, c.lastColumn,
                           [&wanted](std::string_view cell) { return cell == wanted; }),
              c.expected);
}

// Traced: "5" in column 0 alone is first at row 1. In columns 1 to 2 it is found at row 0, or at
// row 2 when the search starts at row 1. A start of 3 is past the last row, so -1. A start of -1
// acts as 0. Columns -4 to 9 act as 0 to 2, so "z" is found at row 1.
INSTANTIATE_TEST_SUITE_P(Cases, OrderListFind,
                         testing::Values(FindCase{"OrdinalColumnOnly", 0, 0, 0, "5", 1},
                                         FindCase{"OtherColumns", 0, 1, 2, "5", 0},
                                         FindCase{"FromLaterRow", 1, 1, 2, "5", 2},
                                         FindCase{"NothingAfterStart", 3, 0, 2, "5", -1},
                                         FindCase{"NegativeStartCountsAsZero", -1, 1, 1, "5", 0},
                                         FindCase{"ColumnsClampedToTheList", 0, -4, 9, "z", 1}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace dropship

namespace dropship {
namespace {

TEST(OrderList, AppendRowWithCellsNumbersTheRowInTheSameStep) {
    OrderList list(4);
    list.appendRow();
    std::vector<ListChange> changes;
    list.setObserver([&](const ListChange& change) { changes.push_back(change); });
    const std::vector<std::string_view> cells{"ignored", "a", "", "d", "dropped"};
    // The second argument names the ordinal column: its cell is replaced by the row's index + 1
    // ("2" here), and the fifth cell is cut to fit the four columns.
    const OrderList::Appended row = list.appendRow(cells, 0);
    EXPECT_EQ(row.index, 1);
    EXPECT_EQ(list.rowCells(1), (std::vector<std::string>{"2", "a", "", "d"}));
    ASSERT_EQ(changes.size(), 1u); // one Appended change, no separate cell writes
    EXPECT_EQ(changes[0].kind, ListChange::Kind::Appended);
    EXPECT_EQ(changes[0].row, row.id);
    // Without an ordinal column the cells stand as given.
    list.appendRow(std::vector<std::string_view>{"x"});
    EXPECT_EQ(list.cell(2, 0), "x");
}

TEST(OrderList, WatchersSeeTheChangesBesideTheObserver) {
    OrderList list(4);
    Recorder observer;
    observer.attach(list);
    std::vector<ListChange> first;
    std::vector<ListChange> second;
    const OrderList& watched = list; // watching does not change the list
    // Each call returns its own handle, which removeWatcher takes to stop that watcher.
    const int one = watched.addWatcher([&](const ListChange& change) { first.push_back(change); });
    const int two = watched.addWatcher([&](const ListChange& change) { second.push_back(change); });
    EXPECT_NE(one, two);
    const RowId row = list.appendRow().id;
    list.setCell(row, 1, "a");
    watched.removeWatcher(one);
    list.removeRow(0);
    // The first watcher saw only the append and the cell write, because it was removed before the
    // row was removed; the second saw the same three changes as the observer.
    EXPECT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 3u);
    ASSERT_EQ(observer.changes.size(), 3u);
    for (std::size_t i = 0; i < second.size(); ++i)
        EXPECT_TRUE(sameChange(second[i], observer.changes[i]));
    EXPECT_TRUE(sameChange(first[1], {ListChange::Kind::CellChanged, row, 0, 0, 1}));
}

} // namespace
} // namespace dropship
