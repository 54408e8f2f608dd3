/*
 * Tests the purchase index that groups purchase rows by a recipient key, and RecipientGroups, the
 * table that maps keys to group ids. The key holds the first two name bytes plus the first three
 * and last four mobile bytes. The index is built from the list and sees later changes only after
 * refresh. The tests edit cells, remove, take and restore rows, and clear the list, then compare
 * each group with a full pass over the list. That pass checks the rows in list order and, per
 * entry, the cached name bytes, the waybill flag and the order-time key.
 */
#include "model/order_columns.h"
#include "shipping/order_matching.h"
#include "shipping/purchase_index.h"
#include "shipping/recipient_groups.h"
#include "text/date_time_text.h"
#include "text/gbk.h"

#include <gtest/gtest.h>
#include <random>

namespace dropship {
namespace {

// Fills only the name, mobile and name prefix length, the fields these tests give the index.
SalesRecipient recipientOf(std::string_view name, std::string_view mobile) {
    SalesRecipient sale;
    sale.recipient = name;
    sale.mobile = mobile;
    sale.namePrefix = namePrefixLength(sale.recipient);
    return sale;
}

std::vector<RowId> rowsOf(std::span<const PurchaseIndex::Entry> entries) {
    std::vector<RowId> rows;
    for (const PurchaseIndex::Entry& entry : entries)
        rows.push_back(entry.row);
    return rows;
}

// What the index must hold for a sale: every present row that shares its group, in list order,
// with the facts its cells give now.
void expectGroupAsTheListHoldsIt(const PurchaseIndex& index, const OrderList& purchases,
                                 const SalesRecipient& sale) {
    // The reference grouping: same first two name bytes and same first three and last four mobile
    // bytes, whatever the name prefix length says.
    std::vector<RowId> expected;
    purchases.forEachRowWithId([&](RowId row, const PackedRow& cells) {
        const std::string_view name = cells.cell(PurchaseColumn::Recipient);
        const std::string_view mobile = cells.cell(PurchaseColumn::Mobile);
        if (firstBytes(name, 2) == firstBytes(sale.recipient, 2) &&
            firstBytes(mobile, 3) == firstBytes(sale.mobile, 3) &&
            lastBytes(mobile, 4) == lastBytes(sale.mobile, 4))
            expected.push_back(row);
    });
    const std::span<const PurchaseIndex::Entry> group = index.group(sale);
    // Asserted, so the per-entry checks below run only when the rows line up.
    ASSERT_EQ(rowsOf(group), expected);
    for (const PurchaseIndex::Entry& entry : group) {
        const std::string name = purchases.cell(entry.row, PurchaseColumn::Recipient);
        // The entry caches at most as many name bytes as its array holds.
        EXPECT_EQ(std::string_view(entry.name, entry.nameLength), firstBytes(name, sizeof entry.name));
        EXPECT_EQ(entry.hasWaybill, !purchases.cell(entry.row, PurchaseColumn::WaybillNumber).empty());
        // The key is recomputed from the current cell, so an edited time must show up after a
        // refresh.
        EXPECT_EQ(entry.orderTime,
                  dateTimeKey(textToDateTime(purchases.cell(entry.row, PurchaseColumn::OrderTime))));
    }
}

// Appends a whole row in one call from a column-indexed vector; the carrier stays empty, and the
// defaults give a shippable waybill and time.
RowId addPurchase(OrderList& purchases, std::string_view name, std::string_view mobile,
                  std::string_view waybill = "YT1", std::string_view time = "2024-05-02 09:00:00") {
    std::vector<std::string_view> cells(PurchaseColumn::Count);
    cells[PurchaseColumn::Recipient] = name;
    cells[PurchaseColumn::Mobile] = mobile;
    cells[PurchaseColumn::WaybillNumber] = waybill;
    cells[PurchaseColumn::OrderTime] = time;
    return purchases.appendRow(cells).id;
}

TEST(PurchaseIndex, AnEmptyListAndItsFirstRows) {
    OrderList purchases(PurchaseColumn::Count);
    PurchaseIndex index(purchases);
    const SalesRecipient sale = recipientOf(utf8ToGbk("张三"), "13800001111");
    EXPECT_TRUE(index.group(sale).empty());
    const RowId one = addPurchase(purchases, utf8ToGbk("张三"), "13800001111");
    // The row is in the list but not in the index until refresh.
    EXPECT_TRUE(index.group(sale).empty()); // not before the refresh
    index.refresh();
    EXPECT_EQ(rowsOf(index.group(sale)), std::vector<RowId>{one});
    // Same name but other last four digits is another group, so it stays empty.
    EXPECT_TRUE(index.group(recipientOf(utf8ToGbk("张三"), "13800002222")).empty());
}

TEST(PurchaseIndex, RowsRemovedThenAddedAndTheListCleared) {
    OrderList purchases(PurchaseColumn::Count);
    const std::string name = utf8ToGbk("张三");
    const RowId first = addPurchase(purchases, name, "13800001111");
    const RowId second = addPurchase(purchases, name, "13800001111");
    PurchaseIndex index(purchases); // built from rows present
    const SalesRecipient sale = recipientOf(name, "13800001111");
    EXPECT_EQ(rowsOf(index.group(sale)), (std::vector<RowId>{first, second}));
    // Position 0 is the first row, so the group must keep second and add third behind it.
    purchases.removeRow(0);
    const RowId third = addPurchase(purchases, name, "13800001111");
    index.refresh();
    EXPECT_EQ(rowsOf(index.group(sale)), (std::vector<RowId>{second, third}));
    // A row that leaves its group for another, and comes back.
    purchases.setCell(second, PurchaseColumn::Mobile, "13900001111");
    index.refresh();
    EXPECT_EQ(rowsOf(index.group(sale)), std::vector<RowId>{third});
    EXPECT_EQ(rowsOf(index.group(recipientOf(name, "13900001111"))), std::vector<RowId>{second});
    purchases.setCell(second, PurchaseColumn::Mobile, "13800001111");
    index.refresh();
    EXPECT_EQ(rowsOf(index.group(sale)), (std::vector<RowId>{second, third}));
    // Clearing empties every group; a row added afterwards must be found on its own.
    purchases.clear();
    index.refresh();
    EXPECT_TRUE(index.group(sale).empty());
    const RowId fourth = addPurchase(purchases, name, "13800001111");
    index.refresh();
    EXPECT_EQ(rowsOf(index.group(sale)), std::vector<RowId>{fourth});
}

// Keys whose parts differ only in their length (a shorter text, or one that ends in NUL bytes)
// name different groups.
TEST(RecipientGroups, KeysOfDifferentLengthsStayApart) {
    using namespace std::string_view_literals;
    // Pairs that differ only in length or in trailing NUL bytes; each must get its own id, 0 to 16
    // in insertion order.
    const std::pair<std::string_view, std::string_view> keys[] = {
        {""sv, ""sv},
        {"\0"sv, ""sv},
        {"\0\0"sv, ""sv},
        {""sv, "\0"sv},
        {""sv, "\0\0\0\0"sv},
        {""sv, "\0\0\0"sv},
        {"a"sv, "1"sv},
        {"a"sv, "11"sv},
        {"ab"sv, "1"sv},
        {"a\0"sv, "1"sv},
        {""sv, "1234"sv},
        {""sv, "12345"sv},
        {""sv, "123456"sv},
        {""sv, "1234567"sv},
        {""sv, "12345678"sv},
        {""sv, "12x45678"sv},
        {"\xFF\xFF"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv}};
    RecipientGroups groups;
    for (std::size_t at = 0; at < std::size(keys); ++at)
        EXPECT_EQ(groups.add(RecipientKey::of(keys[at].first, keys[at].second)), at);
    EXPECT_EQ(groups.size(), std::size(keys));
    for (std::size_t at = 0; at < std::size(keys); ++at)
        EXPECT_EQ(groups.find(RecipientKey::of(keys[at].first, keys[at].second)), at);
    // "abc" and "ab" share their first two bytes, as 12345678 and 123x5678 share the mobile's parts.
    const std::uint32_t added = groups.add(RecipientKey::of("ab", "12345678"));
    EXPECT_EQ(added, std::size(keys));
    // Found under the id of the pair above, because only the first two name bytes and the first
    // three and last four mobile bytes are kept.
    EXPECT_EQ(groups.find(RecipientKey::of("abc", "123x5678")), added);
    EXPECT_EQ(groups.find(RecipientKey::of(""sv, "\0\0\0\0\0"sv)), 4u); // the parts of "\0\0\0\0"
    // A key never added gives kNone.
    EXPECT_EQ(groups.find(RecipientKey::of("zz", "1")), RecipientGroups::kNone);
}

TEST(RecipientGroups, ManyKeysThroughSeveralGrowths) {
    RecipientGroups groups;
    EXPECT_EQ(groups.find(RecipientKey::of("", "")), RecipientGroups::kNone);
    // Five thousand keys force the table to grow several times; the ids must survive each growth.
    for (int n = 0; n < 5000; ++n)
        EXPECT_EQ(groups.add(RecipientKey::of("", std::to_string(n))), static_cast<std::uint32_t>(n));
    // Adding an existing key returns its id and adds nothing, so the size stays 5000.
    for (int n = 0; n < 5000; ++n)
        EXPECT_EQ(groups.add(RecipientKey::of("", std::to_string(n))), static_cast<std::uint32_t>(n));
    EXPECT_EQ(groups.size(), 5000u);
    groups.clear();
    EXPECT_EQ(groups.find(RecipientKey::of("", "0")), RecipientGroups::kNone);
    // Clear also restarts the ids at 0.
    EXPECT_EQ(groups.add(RecipientKey::of("", "1")), 0u);
}

// Random changes of every kind the index follows; after each refresh every group is what a look at
// the whole list finds.
TEST(PurchaseIndex, FollowsRandomChanges) {
    // Pools with masked, empty, one-byte and shared-prefix values, so groups merge and split
    // often.
    const std::vector<std::string> names = {
        utf8ToGbk("张三"), utf8ToGbk("张*"), utf8ToGbk("李四"), utf8ToGbk("欧阳小明"), "", "A"};
    const std::vector<std::string> mobiles = {"13800001111", "138****1111", "13900001111", "", "111", "1"};
    const std::vector<std::string> times = {"2024-05-01 10:00:00", "2024-05-02 08:00:00", "?"};
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](const std::vector<std::string>& pool) -> const std::string& {
            return pool[random() % pool.size()];
        };
        OrderList purchases(PurchaseColumn::Count);
        for (int n = 0; n < 30; ++n)
            addPurchase(purchases, pick(names), pick(mobiles), random() % 2 ? "YT" : "", pick(times));
        PurchaseIndex index(purchases);
        // A stack of taken rows; the last taken is restored first, as undo would do.
        std::vector<TakenRows> taken;
        for (int step = 0; step < 200; ++step) {
            const int rows = purchases.rowCount();
            const int row = rows == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(rows));
            switch (random() % 9) {
            case 0:
                addPurchase(purchases, pick(names), pick(mobiles), random() % 2 ? "YT" : "", pick(times));
                break;
            case 1:
                purchases.setCell(row, PurchaseColumn::Recipient, pick(names));
                break;
            case 2:
                purchases.setCell(row, PurchaseColumn::Mobile, pick(mobiles));
                break;
            case 3:
                purchases.setCell(row, PurchaseColumn::WaybillNumber, random() % 2 ? "ZT" : "");
                break;
            case 4:
                purchases.setCell(row, PurchaseColumn::OrderTime, pick(times));
                break;
            case 5:
                purchases.removeRow(row);
                break;
            case 6:
                // One time in eight the whole list is taken; otherwise one row, if any is left.
                if (random() % 8 == 0)
                    taken.push_back(purchases.takeAll());
                else if (rows > 0)
                    taken.push_back(purchases.takeRow(purchases.rowId(row)));
                break;
            case 7:
                if (!taken.empty()) {
                    purchases.restoreRows(std::move(taken.back()));
                    taken.pop_back();
                }
                break;
            default:
                purchases.setCell(row, PurchaseColumn::Carrier, "C"); // not a column the index reads
                break;
            }
            if (random() % 3 != 0)
                continue; // several changes between two refreshes, now and then
            index.refresh();
            // Every name and mobile pair from the pools is checked, including the empty and short
            // ones.
            for (const std::string& name : names)
                for (const std::string& mobile : mobiles)
                    expectGroupAsTheListHoldsIt(index, purchases, recipientOf(name, mobile));
        }
    }
}

} // namespace
} // namespace dropship
