// The index of a list's rows by order number follows every change of the list: rows appended,
// deleted, put back, a list cleared and an order number written.

#include "model/order_columns.h"
#include "model/order_list.h"
#include "model/order_number_index.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// The list is declared before the index, and members are made in declaration order, so the list
// exists when the index is built on it.
class OrderNumberIndexTest : public ::testing::Test {
  protected:
    // Only the source and order number cells are filled. The views point into cells, which
    // outlives the appendRow call.
    RowId add(const std::string& source, const std::string& number) {
        std::vector<std::string> cells(PurchaseColumn::Count);
        cells[PurchaseColumn::Source] = source;
        cells[PurchaseColumn::OrderNumber] = number;
        std::vector<std::string_view> views(cells.begin(), cells.end());
        return list.appendRow(views).id;
    }
    std::vector<RowId> rowsOf(const std::string& source, const std::string& number) {
        // Refreshing first brings in every list change made since the last query, which a lookup
        // alone does not do.
        index.refresh();
        std::vector<std::string> cells(PurchaseColumn::Count);
        cells[PurchaseColumn::Source] = source;
        cells[PurchaseColumn::OrderNumber] = number;
        return index.rowsOf(cells);
    }

    OrderList list{PurchaseColumn::Count};
    // The key is the pair of the source column and the order number column, in that order.
    OrderNumberIndex index{list, {PurchaseColumn::Source, PurchaseColumn::OrderNumber}};
};

TEST_F(OrderNumberIndexTest, FindsRowsByTheirWholeKey) {
    const RowId taobao = add("tb", "1001");
    const RowId wholesale = add("ali", "1001");
    const RowId copy = add("tb", "1001"); // a list saved before merging holds copies
    // Rows with the same key are all returned, in the order they were appended.
    EXPECT_EQ(rowsOf("tb", "1001"), (std::vector<RowId>{taobao, copy}));
    EXPECT_EQ(rowsOf("ali", "1001"), std::vector<RowId>{wholesale});
    EXPECT_TRUE(rowsOf("tb", "100").empty());
    // Parts are kept apart: "tb1" + "001" is not "tb" + "1001".
    add("tb1", "001");
    // The row appended with source "tb1" and number "001" is not counted among the "tb" "1001"
    // rows.
    EXPECT_EQ(rowsOf("tb", "1001").size(), 2u);
}

TEST_F(OrderNumberIndexTest, RowsWithoutAnOrderNumberAreNotIndexed) {
    add("tb", "");
    add("", "");
    EXPECT_TRUE(rowsOf("tb", "").empty());
    // A row whose key cells are all empty gets no hash, and sameOrder is false even for one row
    // compared with itself when its order number is empty.
    EXPECT_FALSE(index.hashOf(std::vector<std::string>(PurchaseColumn::Count)));
    std::vector<std::string> sourceOnly(PurchaseColumn::Count);
    sourceOnly[PurchaseColumn::Source] = "tb";
    EXPECT_FALSE(index.sameOrder(sourceOnly, sourceOnly));
}

TEST_F(OrderNumberIndexTest, RowsPresentWhenItIsMadeAreIndexed) {
    OrderList loaded(SalesColumn::Count);
    loaded.appendRows({{"1", "", "2001"}, {"2", "", "2002"}});
    OrderNumberIndex byNumber(loaded, {SalesColumn::OrderNumber});
    // The index picks up rows the list already held once refresh is called.
    byNumber.refresh();
    EXPECT_EQ(byNumber.rowsOf(std::vector<std::string>{"", "", "2002"}), std::vector<RowId>{loaded.rowId(1)});
}

TEST_F(OrderNumberIndexTest, FollowsDeletionsUndoClearingAndWrittenNumbers) {
    const RowId first = add("tb", "1");
    const RowId second = add("tb", "2");
    // Taking a row drops it from the index, and restoring it returns it under the same id.
    TakenRows taken = list.takeRow(first);
    EXPECT_TRUE(rowsOf("tb", "1").empty());
    list.restoreRows(std::move(taken));
    EXPECT_EQ(rowsOf("tb", "1"), std::vector<RowId>{first});

    // Writing a key cell moves the row from its old key to its new one. This holds for both the
    // order number and the source.
    list.setCell(second, PurchaseColumn::OrderNumber, "3");
    EXPECT_TRUE(rowsOf("tb", "2").empty());
    EXPECT_EQ(rowsOf("tb", "3"), std::vector<RowId>{second});
    list.setCell(second, PurchaseColumn::Source, "ali");
    EXPECT_TRUE(rowsOf("tb", "3").empty());
    EXPECT_EQ(rowsOf("ali", "3"), std::vector<RowId>{second});
    list.setCell(second, PurchaseColumn::OrderNumber, "2"); // and back
    EXPECT_EQ(rowsOf("ali", "2"), std::vector<RowId>{second});

    // Removing or clearing rows drops them from the index, and a row appended after a clear is
    // indexed under its own new id.
    list.removeRow(0);
    EXPECT_TRUE(rowsOf("tb", "1").empty());
    list.clear();
    EXPECT_TRUE(rowsOf("ali", "2").empty());
    const RowId again = add("tb", "1");
    EXPECT_EQ(rowsOf("tb", "1"), std::vector<RowId>{again});
}

// Changes made between two refreshes wait for the next one; nothing is lost or read twice.
TEST_F(OrderNumberIndexTest, ChangesWaitForTheNextRefresh) {
    index.refresh();
    const RowId row = add("tb", "7");
    // These two rows go to indexes 1 and 2, after the row added just before them.
    list.appendRows({{"", "", "tb", "8"}, {"", "", "tb", "9"}});
    EXPECT_EQ(rowsOf("tb", "7"), std::vector<RowId>{row});
    EXPECT_EQ(rowsOf("tb", "9"), std::vector<RowId>{list.rowId(2)});
    // A second query finds the same single row, so a change is not counted again on a later
    // refresh.
    EXPECT_EQ(rowsOf("tb", "9"), std::vector<RowId>{list.rowId(2)});
}

} // namespace
} // namespace dropship
