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

// Defaults for a sale that pairs with the Purchase defaults: the same name, a mobile whose first
// three and last four digits show in the masked purchase mobile, no carrier yet, and a time one
// day before the purchase.
struct Sale {
    const char* name = "张三"; // UTF-8
    const char* mobile = "13800001111";
    const char* carrier = "";
    const char* time = "2024-05-01 10:00:00";
};

// Cases build these by aggregate initialization in field order, so {"张三", "138****2222"} changes
// only name and mobile. Here time comes before carrier, while in Sale carrier comes before time.
struct Purchase {
    const char* name = "张三";
    const char* mobile = "138****1111";
    const char* waybill = "YT0000000000001";
    const char* time = "2024-05-02 10:00:00"; // a day after the sales
    const char* carrier = "圆通速递";
};

class MatchPreviewTest : public ::testing::Test {
  protected:
    // Only the name and carrier are converted to GBK; order number, time and mobile are ASCII and
    // stored as given.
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
        // The purchase order number is "P" plus the row id, e.g. row 3 gives "P3", which the
        // pair-order test reads back as purchaseOrder.
        purchases.setCell(row, PurchaseColumn::OrderNumber, "P" + std::to_string(row));
        purchases.setCell(row, PurchaseColumn::Recipient, utf8ToGbk(purchase.name));
        purchases.setCell(row, PurchaseColumn::Mobile, purchase.mobile);
        purchases.setCell(row, PurchaseColumn::WaybillNumber, purchase.waybill);
        purchases.setCell(row, PurchaseColumn::OrderTime, purchase.time);
        purchases.setCell(row, PurchaseColumn::Carrier, utf8ToGbk(purchase.carrier));
        return row;
    }

    // Both lists persist across the cases of one test, so looping tests clear them before each
    // case.
    OrderList sales{SalesColumn::Count};
    OrderList purchases{PurchaseColumn::Count};
};

// Each case is one sale "1001" and its purchases, with the status expected and how many pairs the
// preview keeps. "carrier not in the table" still keeps its one pair.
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
         {{"张三", "138****1111", "YT0000000000001", "2024-05-01 10:00:00"}},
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
         {{"张三", "138****1111", "YT0000000000001", "2024-05-02 10:00:00", "某某快递"}},
         PreviewStatus::CarrierNotInTable,
         1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Clearing both lists before each case keeps the cases apart, since the fixture's lists
        // outlive the loop.
        sales.clear();
        purchases.clear();
        addSale("1001", test.sale);
        for (const Purchase& purchase : test.purchases)
            addPurchase(purchase);
        // No journal is given, so no case can get a status that comes from a journal.
        const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr);
        ASSERT_EQ(preview.size(), 1u);
        EXPECT_EQ(preview[0].status, test.status);
        EXPECT_EQ(preview[0].pairs.size(), test.pairs);
        // With at most one purchase per case, none of the three multi-match flags may be set.
        EXPECT_FALSE(preview[0].severalPurchases || preview[0].purchaseSharedWithOtherOrders ||
                     preview[0].maskedNameFitsSeveral);
    }
}

// Two purchases share the default time and keep the order they were added, and the later one comes
// last. The first pair with a carrier code is the one marked firstSubmitted.
TEST_F(MatchPreviewTest, PairsInTheOrderTheRunTriesThemAndTheFirstItWouldSubmit) {
    addSale("1001", {});
    const RowId unknownCarrier =
        addPurchase({"张三", "138****1111", "X1", "2024-05-02 10:00:00", "某某快递"});
    const RowId known = addPurchase({"张三", "138****1111", "YT0000000000002"});
    const RowId later =
        addPurchase({"张三", "138****1111", "ZT0000000000003", "2024-05-03 10:00:00", "中通快递"});
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr);
    ASSERT_EQ(preview.size(), 1u);
    ASSERT_EQ(preview[0].pairs.size(), 3u);
    EXPECT_EQ(preview[0].pairs[0].purchase, unknownCarrier);
    // An unknown carrier leaves the code empty, so this pair is skipped for first submission
    // although it is tried first.
    EXPECT_EQ(preview[0].pairs[0].carrierCode, "");
    EXPECT_FALSE(preview[0].pairs[0].firstSubmitted);
    EXPECT_EQ(preview[0].pairs[1].purchase, known);
    // 圆通速递 maps to "YTO" in the default carrier table.
    EXPECT_EQ(preview[0].pairs[1].carrierCode, "YTO");
    EXPECT_EQ(preview[0].pairs[1].purchaseOrder, "P" + std::to_string(known));
    EXPECT_TRUE(preview[0].pairs[1].firstSubmitted);
    EXPECT_EQ(preview[0].pairs[2].purchase, later);
    EXPECT_FALSE(preview[0].pairs[2].firstSubmitted);
    EXPECT_EQ(preview[0].status, PreviewStatus::WouldShip);
    // Three pairs for one order set severalPurchases, while the status stays WouldShip.
    EXPECT_TRUE(preview[0].severalPurchases);
}

TEST_F(MatchPreviewTest, OnePurchasePairedWithSeveralOrders) {
    addSale("1001", {});
    // The test expects the one purchase to 张三 with mobile 138****1111 to fit both 1001 and this
    // 张三丰, so both rows flag a shared purchase; 1003 has a purchase of its own.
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

// The flag needs a masked name and some other purchase to the same recipient, even one without a
// waybill. Two full names do not set it.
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

// 1001 is finished as Shipped, 1002 is begun but never finished, 1003 has no entry, and 1004 is
// finished as Closed. Each gives its own status.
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
    addPurchase({"李四", "139****2222", "YT0000000000002"});
    addPurchase({"王五", "137****3333", "YT0000000000003"});
    addPurchase({"赵六", "136****6666", "YT0000000000004"});
    // Only order number, waybill and carrier code are filled; the other fields of the entry stay
    // empty.
    const auto shipped = journal->begin({"1001", "", "", "YT0000000000001", "", "YTO"});
    ASSERT_TRUE(shipped && journal->finish(*shipped, AttemptOutcome::Shipped));
    ASSERT_TRUE(journal->begin({"1002", "", "", "YT0000000000002", "", "YTO"})); // pending
    const auto closed = journal->begin({"1004", "", "", "YT0000000000004", "", "YTO"});
    ASSERT_TRUE(closed && journal->finish(*closed, AttemptOutcome::Closed));
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, journal.get());
    ASSERT_EQ(preview.size(), 4u);
    EXPECT_EQ(preview[0].status, PreviewStatus::InJournal);
    EXPECT_EQ(preview[1].status, PreviewStatus::OutcomeUnknown);
    EXPECT_EQ(preview[2].status, PreviewStatus::WouldShip);
    EXPECT_EQ(preview[3].status, PreviewStatus::Closed);
    EXPECT_STREQ(previewStatusText(PreviewStatus::InvalidOrderTime), "下单时间无效");
}

// The two pairs of 1001 (masked and full name) give two lines and pairless 1002 gives one; every
// line has as many cells as there are captions.
TEST_F(MatchPreviewTest, TheTableHasALinePerPairAndOneForARowWithout) {
    addSale("1001", {});
    addSale("1002", {"李四", "13900002222"});
    addPurchase({"张*"});
    addPurchase({"张三", "138****1111", "YT0000000000002"});
    const std::vector<std::vector<std::string>> lines =
        previewTable(previewMatches(sales, purchases, nullptr));
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), previewColumnCaptions().size());
    EXPECT_EQ(gbkToUtf8(lines[0][2]), "将发货");
    // Column 7 reads 是 only on the first line of the order, and the risk column joins both risks
    // with a full-width semicolon.
    EXPECT_EQ(gbkToUtf8(lines[0][7]), "是");
    EXPECT_EQ(gbkToUtf8(lines[1][7]), "");
    EXPECT_EQ(gbkToUtf8(lines[0][kPreviewRiskColumn]), "一个订单配多个采购单；打码的名字配上多个采购单");
    // The pairless order's line shows the no-purchase text and an empty risk cell.
    EXPECT_EQ(gbkToUtf8(lines[2][2]), "没有同一收件人的采购单");
    EXPECT_EQ(lines[2][kPreviewRiskColumn], "");
}

// The checks the run makes before each submission, shown beforehand: the pairs they hold and why,
// the risks of the pair submitted first, one waybill counted over every purchase row that carries
// it, and the counts the confirmation before a run gives.
TEST_F(MatchPreviewTest, TheChecksBeforeSubmissionAndTheirCounts) {
    testing_support::TempDir dir;
    std::string error;
    auto journal = ShippingJournal::open(dir / kShippingJournalFile, error);
    ASSERT_TRUE(journal) << error;
    addSale("1001", {});
    addSale("1002", {"李四", "13900002222"});
    addSale("1003", {"王五", "13700003333"});
    addSale("1004", {"赵六", "13600006666"});
    addSale("1005", {"孙七", "13500005555"});
    addSale("1006", {"周八", "13300008888"});
    // One waybill on two purchase rows, to two recipients: the second order's pair is held.
    addPurchase({"张三", "138****1111", "YT5000000000001"});
    // The same waybill as 1001's purchase: 1001 keeps WouldShip, 1002's pair is held, and both
    // count as sharing a waybill.
    addPurchase({"李四", "139****2222", "YT5000000000001"});
    // An SF-prefixed number under the default carrier 圆通速递 is held because its prefix contradicts
    // the carrier, and the test expects it not to be risky.
    addPurchase({"王五", "137****3333", "SF5000000000003"});
    // Eleven digits under 顺丰速运 still ship, but carry the kUnusualShape risk.
    addPurchase({"赵六", "136****6666", "12345678901", "2024-05-02 10:00:00", "顺丰速运"});
    // An unknown carrier gives CarrierNotInTable with no hold.
    addPurchase({"孙七", "135****5555", "YT5000000000005", "2024-05-02 10:00:00", "某某快递"});
    // A waybill the journal shows shipped to another buyer in an earlier run.
    addPurchase({"周八", "133****8888", "YT5000000000009"});
    const auto earlier = journal->begin(
        {"0999", utf8ToGbk("吴九"), "P0", "YT5000000000009", utf8ToGbk("圆通速递"), "YTO", "13100009999"});
    ASSERT_TRUE(earlier && journal->finish(*earlier, AttemptOutcome::Shipped));

    // Passing the journal lets earlier runs hold a waybill.
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, journal.get());
    ASSERT_EQ(preview.size(), 6u);
    const struct {
        PreviewStatus status;
        WaybillHold hold;
        unsigned risks;
        bool waybillShared;
        bool risky;
    } expected[] = {
        {PreviewStatus::WouldShip, WaybillHold::None, 0, true, true},
        {PreviewStatus::Held, WaybillHold::OtherRecipient, 0, true, true},
        {PreviewStatus::Held, WaybillHold::PrefixContradicts, 0, false, false},
        {PreviewStatus::WouldShip, WaybillHold::None, kUnusualShape, false, true},
        {PreviewStatus::CarrierNotInTable, WaybillHold::None, 0, false, false},
        {PreviewStatus::Held, WaybillHold::OtherRecipient, 0, false, false},
    };
    for (std::size_t at = 0; at < preview.size(); ++at) {
        SCOPED_TRACE(gbkToUtf8(preview[at].orderNumber));
        ASSERT_EQ(preview[at].pairs.size(), 1u);
        EXPECT_EQ(preview[at].status, expected[at].status);
        EXPECT_EQ(preview[at].pairs[0].hold, expected[at].hold);
        EXPECT_EQ(preview[at].pairs[0].risks, expected[at].risks);
        EXPECT_EQ(preview[at].waybillSharedWithOtherOrders, expected[at].waybillShared);
        EXPECT_FALSE(preview[at].purchaseSharedWithOtherOrders); // each waybill on a row of its own
        EXPECT_EQ(preview[at].risky(), expected[at].risky);
    }
    // The 5 counts the rows that reach a submission check, WouldShip and Held alike (2 + 3), 2 of
    // them risky and 3 held. The CarrierNotInTable row is not counted.
    const PreviewCounts counts = previewCounts(preview);
    EXPECT_EQ(counts, (PreviewCounts{5, 2, 3}));
    EXPECT_EQ(confirmationText(counts), "将提交 5 单（其中 2 单有风险，3 单被拦下）");

    const std::vector<std::vector<std::string>> lines = previewTable(preview);
    ASSERT_EQ(lines.size(), 6u);
    // The row that keeps the shared waybill shows it as a risk, while the held row shows its hold
    // in both the result and hold columns.
    EXPECT_EQ(gbkToUtf8(lines[0][kPreviewRiskColumn]), "一个快递单号配多个订单");
    EXPECT_EQ(gbkToUtf8(lines[1][kPreviewResultColumn]), "被拦下：同一单号已用于其他收件人");
    EXPECT_EQ(gbkToUtf8(lines[1][kPreviewHoldColumn]), "同一单号已用于其他收件人");
    EXPECT_EQ(gbkToUtf8(lines[2][kPreviewResultColumn]), "被拦下：快递单号的开头与快递公司不符");
    EXPECT_EQ(gbkToUtf8(lines[3][kPreviewResultColumn]), "将发货");
    EXPECT_EQ(gbkToUtf8(lines[3][kPreviewRiskColumn]), "快递单号不像该快递公司的单号");
    EXPECT_EQ(gbkToUtf8(lines[3][kPreviewHoldColumn]), "");
    EXPECT_EQ(gbkToUtf8(lines[4][kPreviewResultColumn]), "快递公司不在表中：某某快递");
}

// A carrier the owner added is known to the preview as it is to the run.
TEST_F(MatchPreviewTest, AnAddedCarrierIsNoLongerMissing) {
    addSale("1001", {});
    addPurchase({"张三", "138****1111", "JT5000000000001", "2024-05-02 10:00:00", "极兔速递"});
    // Without a carrier table argument, 极兔速递 is unknown to the preview.
    EXPECT_EQ(previewMatches(sales, purchases, nullptr)[0].status, PreviewStatus::CarrierNotInTable);
    // The rule matches the GBK carrier name and gives code JTSD; its second field is left empty.
    const CarrierTable carriers({CarrierRule{{utf8ToGbk("极兔速递")}, "", "JTSD"}});
    // The fourth argument replaces the default table, so the same pair now ships with no risk.
    const std::vector<PreviewRow> preview = previewMatches(sales, purchases, nullptr, carriers);
    EXPECT_EQ(preview[0].status, PreviewStatus::WouldShip);
    EXPECT_EQ(preview[0].pairs[0].carrierCode, "JTSD");
    EXPECT_EQ(preview[0].pairs[0].risks, 0u);
}

} // namespace
} // namespace dropship::test
