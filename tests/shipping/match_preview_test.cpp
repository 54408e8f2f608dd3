// The match preview on small lists: each reason a row has no pair, each risky case, and the order
// of the pairs the run would try.

#include "../model/list_file_fixture.h"
#include "model/order_columns.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship::test {
namespace {

struct Sale {
    const char* name = "张三"; // UTF-8
    const char* mobile = "13800001111";
    const char* carrier = "";
    const char* time = "2024-05-01 10:00:00";
};

struct Purchase {
    const char* name = "张三";
    const char* mobile = "138****1111";
    const char* waybill = "YT1";
    const char* time = "2024-05-02 10:00:00"; // a day after the sales
    const char* carrier = "圆通速递";
};

class MatchPreviewTest : public ::testing::Test {
  protected:
    RowId addSale(const std::string& order, const Sale& sale) {
        const RowId row = sales.appendRow().id;
        sales.setCell(row, SalesColumn::OrderNumber, order);
        sales.setCell(row, SalesColumn::OrderTime, sale.time);
        sales.setCell(row, SalesColumn::Recipient, utf8ToGbk(sale.name));
        sales.setCell(row, SalesColumn::Mobile, sale.mobile);
        sales.setCell(row, SalesColumn::Carrier, utf8ToGbk(sale.carrier));
        return row;
    }
    RowId addPurchase(const Purchase& purchase) {
        const RowId row = purchases.appendRow().id;
        purchases.setCell(row, PurchaseColumn::OrderNumber, "P" + std::to_string(row));
        purchases.setCell(row, PurchaseColumn::Recipient, utf8ToGbk(purchase.name));
        purchases.setCell(row, PurchaseColumn::Mobile, purchase.mobile);
        purchases.setCell(row, PurchaseColumn::WaybillNumber, purchase.waybill);
        purchases.setCell(row, PurchaseColumn::OrderTime, purchase.time);
        purchases.setCell(row, PurchaseColumn::Carrier, utf8ToGbk(purchase.carrier));
        return row;
    }

    OrderList sales{SalesColumn::Count};
    OrderList purchases{PurchaseColumn::Count};
};

TEST_F(MatchPreviewTest, EachReasonForARowWithoutAShipment) {
    const struct {
        const char* what;
        Sale sale;
        std::vector<Purchase> purchases;
        PreviewStatus status;
        std::size_t pairs;
    } cases[] = {
        {"a pair", {}, {{}}, PreviewStatus::WouldShip, 1},
        {"no recipient", {"", "13800001111", ""}, {{}}, PreviewStatus::NoRecipient, 0},
        {"a carrier already", {"张三", "13800001111", "圆通速递"}, {{}}, PreviewStatus::HasCarrier, 0},
        {"no purchase at all", {}, {}, PreviewStatus::NoPurchase, 0},
        {"other mobile", {}, {{"张三", "138****2222"}}, PreviewStatus::NoPurchase, 0},
        {"other name", {}, {{"李四"}}, PreviewStatus::NoPurchase, 0},
        {"waybill missing", {}, {{"张三", "138****1111", ""}}, PreviewStatus::NoWaybill, 0},
        {"same second as the sale",
         {},
         {{"张三", "138****1111", "YT1", "2024-05-01 10:00:00"}},
         PreviewStatus::PurchaseNotLater,
         0},
        // Read as the earliest time, it would pair with purchases from before the sale.
        {"sale time empty", {"张三", "13800001111", "", ""}, {{}}, PreviewStatus::InvalidOrderTime, 0},
        {"sale date without its time",
         {"张三", "13800001111", "", "2024-05-01"},
         {{}},
         PreviewStatus::InvalidOrderTime,
         0},
        {"carrier not in the table",
         {},
         {{"张三", "138****1111", "YT1", "2024-05-02 10:00:00", "某某快递"}},
         PreviewStatus::CarrierNotInTable,
         1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        sales.clear();
        purchases.clear();
        addSale("1001", test.sale);
        for (const Purchase& purchase : test.purchases)
            addPurchase(purchase);
        const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr);
        ASSERT_EQ(preview.size(), 1u);
        EXPECT_EQ(preview[0].status, test.status);
        EXPECT_EQ(preview[0].pairs.size(), test.pairs);
        EXPECT_FALSE(preview[0].severalPurchases || preview[0].purchaseSharedWithOtherOrders ||
                     preview[0].maskedNameFitsSeveral);
    }
}

TEST_F(MatchPreviewTest, PairsInTheOrderTheRunTriesThemAndTheFirstItWouldSubmit) {
    addSale("1001", {});
    const RowId unknownCarrier =
        addPurchase({"张三", "138****1111", "X1", "2024-05-02 10:00:00", "某某快递"});
    const RowId known = addPurchase({"张三", "138****1111", "YT2"});
    const RowId later = addPurchase({"张三", "138****1111", "ZT3", "2024-05-03 10:00:00", "中通快递"});
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr);
    ASSERT_EQ(preview.size(), 1u);
    ASSERT_EQ(preview[0].pairs.size(), 3u);
    EXPECT_EQ(preview[0].pairs[0].purchase, unknownCarrier);
    EXPECT_EQ(preview[0].pairs[0].carrierCode, "");
    EXPECT_FALSE(preview[0].pairs[0].firstSubmitted);
    EXPECT_EQ(preview[0].pairs[1].purchase, known);
    EXPECT_EQ(preview[0].pairs[1].carrierCode, "YTO");
    EXPECT_EQ(preview[0].pairs[1].purchaseOrder, "P" + std::to_string(known));
    EXPECT_TRUE(preview[0].pairs[1].firstSubmitted);
    EXPECT_EQ(preview[0].pairs[2].purchase, later);
    EXPECT_FALSE(preview[0].pairs[2].firstSubmitted);
    EXPECT_EQ(preview[0].status, PreviewStatus::WouldShip);
    EXPECT_TRUE(preview[0].severalPurchases);
}

TEST_F(MatchPreviewTest, OnePurchasePairedWithSeveralOrders) {
    addSale("1001", {});
    addSale("1002", {"张三丰", "13800001111"}); // another buyer with the same beginning and digits
    addSale("1003", {"李四", "13900002222"});
    addPurchase({"张三", "138****1111"});
    addPurchase({"李四", "139****2222"});
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr);
    ASSERT_EQ(preview.size(), 3u);
    EXPECT_TRUE(preview[0].purchaseSharedWithOtherOrders);
    EXPECT_TRUE(preview[1].purchaseSharedWithOtherOrders);
    EXPECT_FALSE(preview[2].purchaseSharedWithOtherOrders);
}

TEST_F(MatchPreviewTest, AMaskedNameThatFitsSeveralPurchases) {
    const struct {
        const char* what;
        std::vector<Purchase> purchases;
        bool flagged;
    } cases[] = {
        {"masked, alone", {{"张*"}}, false},
        {"masked, and another purchase to the recipient without a waybill",
         {{"张*"}, {"张三", "138****1111", ""}},
         true},
        {"two full names", {{"张三"}, {"张三", "138****1111", ""}}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        sales.clear();
        purchases.clear();
        addSale("1001", {});
        for (const Purchase& purchase : test.purchases)
            addPurchase(purchase);
        const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr);
        ASSERT_EQ(preview.size(), 1u);
        EXPECT_EQ(preview[0].maskedNameFitsSeveral, test.flagged);
    }
}

TEST_F(MatchPreviewTest, TheJournalsWordOnAnOrder) {
    testing_support::TempDir dir;
    std::string error;
    auto journal = ShippingJournal::open(dir / kShippingJournalFile, error);
    ASSERT_TRUE(journal) << error;
    addSale("1001", {});
    addSale("1002", {"李四", "13900002222"});
    addSale("1003", {"王五", "13700003333"});
    addSale("1004", {"赵六", "13600006666"});
    addPurchase({});
    addPurchase({"李四", "139****2222"});
    addPurchase({"王五", "137****3333"});
    addPurchase({"赵六", "136****6666"});
    const auto shipped = journal->begin({"1001", "", "", "YT1", "", "YTO"});
    ASSERT_TRUE(shipped && journal->finish(*shipped, AttemptOutcome::Shipped));
    ASSERT_TRUE(journal->begin({"1002", "", "", "YT1", "", "YTO"})); // pending
    const auto closed = journal->begin({"1004", "", "", "YT1", "", "YTO"});
    ASSERT_TRUE(closed && journal->finish(*closed, AttemptOutcome::Closed));
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, journal.get());
    ASSERT_EQ(preview.size(), 4u);
    EXPECT_EQ(preview[0].status, PreviewStatus::InJournal);
    EXPECT_EQ(preview[1].status, PreviewStatus::OutcomeUnknown);
    EXPECT_EQ(preview[2].status, PreviewStatus::WouldShip);
    EXPECT_EQ(preview[3].status, PreviewStatus::Closed);
    EXPECT_STREQ(previewStatusText(PreviewStatus::InvalidOrderTime), "下单时间无效");
}

TEST_F(MatchPreviewTest, TheTableHasALinePerPairAndOneForARowWithout) {
    addSale("1001", {});
    addSale("1002", {"李四", "13900002222"});
    addPurchase({"张*"});
    addPurchase({"张三", "138****1111", "YT2"});
    const std::vector<std::vector<std::string>> lines =
        previewTable(previewMatches(sales, purchases, nullptr));
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), previewColumnCaptions().size());
    EXPECT_EQ(gbkToUtf8(lines[0][2]), "将发货");
    EXPECT_EQ(gbkToUtf8(lines[0][7]), "是");
    EXPECT_EQ(gbkToUtf8(lines[1][7]), "");
    EXPECT_EQ(gbkToUtf8(lines[0][kPreviewRiskColumn]), "一个订单配多个采购单；打码的名字配上多个采购单");
    EXPECT_EQ(gbkToUtf8(lines[2][2]), "没有同一收件人的采购单");
    EXPECT_EQ(lines[2][kPreviewRiskColumn], "");
}

} // namespace
} // namespace dropship::test
