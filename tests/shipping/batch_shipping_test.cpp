#include "consign_fixture.h"
#include "jobs/login_check.h"
#include "shipping/batch_shipping.h"

namespace dropship::test {
namespace {

using Shipment = sim::ConsignSimState::Shipment;

class BatchShippingTest : public ConsignSimTest {
  protected:
    void run() {
        JobContext job = context();
        const ConsignTools shipTools = tools();
        batchShipJob(job, [&](const ShippingPair& pair) { return shipOnConsignPage(job, shipTools, pair); });
        outcome = job.outcome();
    }
    JobOutcome outcome = JobOutcome::Failed;
    std::vector<std::string> scannedColumn() const {
        std::vector<std::string> cells;
        for (int row = 0; row < sales.rowCount(); ++row)
            cells.push_back(gbkToUtf8(sales.cell(row, SalesColumn::Scanned)));
        return cells;
    }
};

TEST_F(BatchShippingTest, ShipsEveryPairAndMarksEveryRow) {
    addPair("2001", "YT1");
    const auto [second, secondPurchase] = addPair("2002", "ZT2", "中通快递", "欧阳小明", "13900002222");
    // Shipped in an earlier run: skipped, but marked.
    const auto [earlier, earlierPurchase] = addPair("2003", "ST3", "申通快递", "李四", "13700003333");
    sales.setCell(earlier, SalesColumn::Carrier, utf8ToGbk("申通快递"));
    // No recipient: not a candidate.
    sales.appendRow();
    run();
    EXPECT_EQ(consign.shipments(),
              (std::vector<Shipment>{{"2001", "YTO", "YT1", true}, {"2002", "ZTO", "ZT2", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(4, "已扫描")));
    EXPECT_EQ(salesText(second, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(earlierPurchase, PurchaseColumn::Status), "");
    EXPECT_EQ(notices.informations(), (std::vector<std::string>{"发货完成"}));
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{0}));
}

TEST_F(BatchShippingTest, NothingPairs) {
    addPair("2011", ""); // no waybill number yet
    const auto [sale, purchase] = addPair("2012", "YT2");
    purchases.setCell(purchase, PurchaseColumn::OrderTime, "2024-05-01 10:00:00"); // same second as the sale
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(2, "已扫描")));
    EXPECT_EQ(notices.informations(), (std::vector<std::string>{"没有匹配订单", "发货完成"}));
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{1}));
}

TEST_F(BatchShippingTest, OneOrderPairedTwiceIsShippedOnce) {
    const auto [sale, purchase] = addPair("2021", "YT1");
    const RowId second = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(second, column, purchases.cell(purchase, column));
    purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT2");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2021", "YTO", "YT1", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT1");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    EXPECT_EQ(purchaseText(second, PurchaseColumn::Status), "");
}

TEST_F(BatchShippingTest, AFailedAttemptGoesOnToTheNextPair) {
    const auto [sale, purchase] = addPair("2031", "YT1", "某某快递"); // not in the carrier table
    const RowId second = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(second, column, purchases.cell(purchase, column));
    purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT2");
    purchases.setCell(second, PurchaseColumn::Carrier, utf8ToGbk("圆通速递"));
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2031", "YTO", "YT2", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT2");
    EXPECT_EQ(attempts.value(), 2);
}

TEST_F(BatchShippingTest, RowsAppendedDuringTheRunAreVisited) {
    addPair("2041", "YT1");
    driver.beforeCall = [this](const std::string& call) {
        if (call == "attach" && sales.rowCount() == 1)
            addPair("2042", "YT2", "圆通速递", "赵六", "13600006666");
    };
    run();
    EXPECT_EQ(consign.shipments(),
              (std::vector<Shipment>{{"2041", "YTO", "YT1", true}, {"2042", "YTO", "YT2", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(2, "已扫描")));
}

TEST_F(BatchShippingTest, AStopLeavesTheRestAsItWas) {
    addPair("2051", "YT1");
    const auto [stopped, stoppedPurchase] = addPair("2052", "YT2", "圆通速递", "赵六", "13600006666");
    const auto [after, afterPurchase] = addPair("2053", "YT3", "圆通速递", "孙七", "13500005555");
    sales.setCell(after, SalesColumn::Scanned, "old mark");
    driver.beforeCall = [this](const std::string& call) {
        if (call.starts_with("setInputValue") && call.find("YT2") != std::string::npos)
            gate.requestStop();
    };
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2051", "YTO", "YT1", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>{"已扫描", "", "old mark"}));
    EXPECT_EQ(sales.cell(stopped, SalesColumn::Status), "");
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_TRUE(enabledAfterNotices.empty());
}

TEST_F(BatchShippingTest, CaptchaEndsTheRunWithoutItsNotices) {
    addPair("2061", "YT1");
    consign.requireCaptcha("2062");
    addPair("2062", "YT2", "圆通速递", "赵六", "13600006666");
    addPair("2063", "YT3", "圆通速递", "孙七", "13500005555");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2061", "YTO", "YT1", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>{"已扫描", "", ""}));
    EXPECT_TRUE(notices.informations().empty());
    EXPECT_EQ(notices.reminders().size(), 1u);
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{0}));
}

// Mend: with the session gone every check read the log-in page, so every pair was marked failed
// ("失败点右键手动发货") and the run closed with "发货完成".
TEST_F(BatchShippingTest, ALoginPageEndsTheRunLeavingTheRowsAsTheyWere) {
    const auto [sale, purchase] = addPair("2071", "YT1");
    addPair("2072", "YT2", "圆通速递", "赵六", "13600006666");
    logOut();
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{1}));
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

} // namespace
} // namespace dropship::test
