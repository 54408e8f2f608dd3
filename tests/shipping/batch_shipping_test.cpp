#include "consign_fixture.h"
#include "jobs/job_activity.h"
#include "jobs/login_check.h"
#include "shipping/batch_shipping.h"
#include "shipping/carrier_file.h"

namespace dropship::test {
namespace {

using Shipment = sim::ConsignSimState::Shipment;

struct Counts {
    int shipped = 0, failed = 0, unconfirmed = 0, held = 0, withoutPair = 0, foundShipped = 0, closed = 0;
};

// "发货完成" with the counts of a run.
std::string doneText(const Counts& c) {
    const auto n = [](int count) { return std::to_string(count) + " 个"; };
    return "发货完成\n发货成功 " + n(c.shipped) + "，失败 " + n(c.failed) + "，待确认 " + n(c.unconfirmed) +
           "，发货记录中已发货 " + n(c.held) + "，没有匹配 " + n(c.withoutPair) + "，已在别处发货 " +
           n(c.foundShipped) + "，交易已关闭 " + n(c.closed);
}

class BatchShippingTest : public ConsignSimTest {
  protected:
    void run() {
        JobContext job = context();
        batchShipOnConsignPages(job, tools());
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
    addPair("2001", "YT0000000000001");
    const auto [second, secondPurchase] =
        addPair("2002", "ZT0000000000002", "中通快递", "欧阳小明", "13900002222");
    // Shipped in an earlier run: skipped, but marked.
    const auto [earlier, earlierPurchase] =
        addPair("2003", "ST0000000000003", "申通快递", "李四", "13700003333");
    sales.setCell(earlier, SalesColumn::Carrier, utf8ToGbk("申通快递"));
    // No recipient: not a candidate.
    sales.appendRow();
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2001", "YTO", "YT0000000000001", true},
                                                          {"2002", "ZTO", "ZT0000000000002", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(4, "已扫描")));
    EXPECT_EQ(salesText(second, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(earlierPurchase, PurchaseColumn::Status), "");
    EXPECT_EQ(notices.informations(), (std::vector<std::string>{doneText({.shipped = 2})}));
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{0}));
    EXPECT_EQ(outcome, JobOutcome::Done);
}

TEST_F(BatchShippingTest, NothingPairs) {
    addPair("2011", ""); // no waybill number yet
    const auto [sale, purchase] = addPair("2012", "YT0000000000002");
    purchases.setCell(purchase, PurchaseColumn::OrderTime, "2024-05-01 10:00:00"); // same second as the sale
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(2, "已扫描")));
    EXPECT_EQ(notices.informations(),
              (std::vector<std::string>{"没有匹配订单", doneText({.withoutPair = 2})}));
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{1}));
}

TEST_F(BatchShippingTest, OneOrderPairedTwiceIsShippedOnce) {
    const auto [sale, purchase] = addPair("2021", "YT0000000000001");
    const RowId second = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(second, column, purchases.cell(purchase, column));
    purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT0000000000002");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2021", "YTO", "YT0000000000001", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT0000000000001");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    EXPECT_EQ(purchaseText(second, PurchaseColumn::Status), "");
}

TEST_F(BatchShippingTest, AFailedAttemptGoesOnToTheNextPair) {
    const auto [sale, purchase] = addPair("2031", "YT0000000000001", "某某快递"); // not in the carrier table
    const RowId second = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(second, column, purchases.cell(purchase, column));
    purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT0000000000002");
    purchases.setCell(second, PurchaseColumn::Carrier, utf8ToGbk("圆通速递"));
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2031", "YTO", "YT0000000000002", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT0000000000002");
    EXPECT_EQ(attempts.value(), 2);
}

TEST_F(BatchShippingTest, RowsAppendedDuringTheRunAreVisited) {
    addPair("2041", "YT0000000000001");
    driver.beforeCall = [this](const std::string& call) {
        if (call == "attach" && sales.rowCount() == 1)
            addPair("2042", "YT0000000000002", "圆通速递", "赵六", "13600006666");
    };
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2041", "YTO", "YT0000000000001", true},
                                                          {"2042", "YTO", "YT0000000000002", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(2, "已扫描")));
}

TEST_F(BatchShippingTest, AStopLeavesTheRestAsItWas) {
    addPair("2051", "YT0000000000001");
    const auto [stopped, stoppedPurchase] =
        addPair("2052", "YT0000000000002", "圆通速递", "赵六", "13600006666");
    const auto [after, afterPurchase] = addPair("2053", "YT0000000000003", "圆通速递", "孙七", "13500005555");
    sales.setCell(after, SalesColumn::Scanned, "old mark");
    driver.beforeCall = [this](const std::string& call) {
        if (call.starts_with("setInputValue") && call.find("YT0000000000002") != std::string::npos)
            gate.requestStop();
    };
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2051", "YTO", "YT0000000000001", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>{"已扫描", "", "old mark"}));
    EXPECT_EQ(sales.cell(stopped, SalesColumn::Status), "");
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_TRUE(enabledAfterNotices.empty());
}

TEST_F(BatchShippingTest, CaptchaEndsTheRunWithoutItsNotices) {
    addPair("2061", "YT0000000000001");
    consign.requireCaptcha("2062");
    addPair("2062", "YT0000000000002", "圆通速递", "赵六", "13600006666");
    addPair("2063", "YT0000000000003", "圆通速递", "孙七", "13500005555");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2061", "YTO", "YT0000000000001", true}}));
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>{"已扫描", "", ""}));
    EXPECT_TRUE(notices.informations().empty());
    EXPECT_EQ(notices.reminders().size(), 1u);
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{0}));
}

// Mend: with the session gone every check read the log-in page, so every pair was marked failed
// ("失败点右键手动发货") and the run closed with "发货完成".
TEST_F(BatchShippingTest, ALoginPageEndsTheRunLeavingTheRowsAsTheyWere) {
    const auto [sale, purchase] = addPair("2071", "YT0000000000001");
    addPair("2072", "YT0000000000002", "圆通速递", "赵六", "13600006666");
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

// A sale whose time reads as no full date-time would count as the earliest time and pair with the
// same buyer's older purchases; it is never paired, and its row says why.
TEST_F(BatchShippingTest, ASaleWithoutAFullOrderTimeIsNeverPaired) {
    const auto [cut, cutPurchase] = addPair("2081", "YT0000000000001");
    sales.setCell(cut, SalesColumn::OrderTime, "");
    const auto [dateOnly, dateOnlyPurchase] =
        addPair("2082", "YT0000000000002", "圆通速递", "赵六", "13600006666");
    sales.setCell(dateOnly, SalesColumn::OrderTime, "2024-05-01");
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(salesText(cut, SalesColumn::ShippingResult), "下单时间无效");
    EXPECT_EQ(salesText(dateOnly, SalesColumn::ShippingResult), "下单时间无效");
    EXPECT_EQ(purchaseText(cutPurchase, PurchaseColumn::Status), "");
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(2, "已扫描")));
    EXPECT_EQ(notices.informations(),
              (std::vector<std::string>{"没有匹配订单", doneText({.withoutPair = 2})}));
}

// The lists are saved as the run ships (a kill then loses at most the last ten seconds of rows, and
// the journal has those): after a shipped order, but not more often than every 10 s.
TEST_F(BatchShippingTest, ListsAreSavedAfterShipmentsAtMostEveryTenSeconds) {
    const char* names[] = {"张三", "李四", "王五", "赵六", "孙七", "周八"};
    for (int order = 0; order < 6; ++order)
        addPair(std::to_string(2091 + order), "YT000000000000" + std::to_string(order), "圆通速递",
                names[order], ("1380000" + std::to_string(1000 + order)).c_str());
    std::vector<long long> savedAt; // seconds on the clock
    JobContext job = context();
    batchShipOnConsignPages(job, tools(), [&] {
        savedAt.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock.elapsed()).count());
    });
    ASSERT_EQ(consign.shipments().size(), 6u);
    // Each order takes 3.5 s: shipped at 3.5, 7, 10.5, 14, 17.5 and 21 s.
    EXPECT_EQ(savedAt, (std::vector<long long>{3, 14}));
}

// One parcel reaches one address: within a run, a waybill already submitted for one recipient
// is held for an order of another, while two orders of the same recipient may share it.
TEST_F(BatchShippingTest, WithinARunOneWaybillGoesToOneRecipientOnly) {
    const std::string shared = "YT1000000000001";
    addPair("2201", shared, "圆通速递", "张三", "13800001111");
    const auto [other, otherPurchase] = addPair("2202", shared, "圆通速递", "李四", "13900002222");
    // Two sales to one buyer, each pairing with both of that buyer's purchases of one waybill.
    const std::string parcel = "YT1000000000003";
    addPair("2203", parcel, "圆通速递", "王五", "13700003333");
    addPair("2204", parcel, "圆通速递", "王五", "13700003333");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2201", "YTO", shared, true},
                                                          {"2203", "YTO", parcel, true},
                                                          {"2204", "YTO", parcel, true}}));
    EXPECT_EQ(salesText(other, SalesColumn::ShippingResult), "同一单号已用于其他收件人");
    EXPECT_EQ(salesText(other, SalesColumn::Status), "");
    EXPECT_EQ(salesText(other, SalesColumn::Carrier), "");
    EXPECT_EQ(purchaseText(otherPurchase, PurchaseColumn::Status), "");
    EXPECT_EQ(scannedColumn(), (std::vector<std::string>(4, "已扫描")));
    EXPECT_EQ(notices.informations(), (std::vector<std::string>{doneText({.shipped = 3}) + "，被拦下 1 个"}));
    EXPECT_EQ(outcome, JobOutcome::DoneWithFailures);
}

// A pair whose waybill cannot be right is not submitted; the order's next pair is.
TEST_F(BatchShippingTest, AHeldPairGoesOnToTheOrdersNextPair) {
    const auto [sale, wrongPrefix] = addPair("2211", "SF1234567890123", "圆通速递");
    const RowId right = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(right, column, purchases.cell(wrongPrefix, column));
    purchases.setCell(right, PurchaseColumn::WaybillNumber, "YT1234567890123");
    const auto [blank, blankPurchase] =
        addPair("2212", "YT12345 67890123", "圆通速递", "赵六", "13600006666");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2211", "YTO", "YT1234567890123", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT1234567890123");
    EXPECT_EQ(purchaseText(wrongPrefix, PurchaseColumn::Status), "");
    EXPECT_EQ(salesText(blank, SalesColumn::ShippingResult), "快递单号中有空白或控制字符");
    EXPECT_EQ(attempts.value(), 1); // a held pair opens no consign page
    EXPECT_EQ(notices.informations().back(), doneText({.shipped = 1}) + "，被拦下 1 个");
}

// Nobody is asked during a run: the held pair and the risky one are told in the run's log, the
// risky one submitted as it is.
TEST_F(BatchShippingTest, HeldAndRiskyPairsAreLogged) {
    addPair("2241", "SF1234567890123", "圆通速递");
    addPair("2242", "12345678901", "顺丰速运", "赵六", "13600006666");
    CollectingActivity activity;
    JobContext job(
        gate, notices, pacer, purchases, sales, {}, [] {}, &activity, JobKind::BatchShipping);
    batchShipOnConsignPages(job, tools());
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2242", "SF", "12345678901", true}}));
    std::vector<std::string> lines;
    for (const CollectingActivity::Line& line : activity.activityLines())
        if (line.text.starts_with("订单 ") &&
            (line.text.find("被拦下") != std::string::npos || line.text.find("有风险") != std::string::npos))
            lines.push_back(line.text);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "订单 2241（快递单号“SF1234567890123”，圆通速递） 被拦下，未提交：快递单号的开头与快递公司不符",
            "订单 2242（快递单号“12345678901”，顺丰速运） 有风险，照常提交：快递单号不像该快递公司的单号",
        }));
    // The tally an unattended run's notice is made from counts the held order too.
    EXPECT_EQ(activity.lastShippingTally(), (ShippingTally{.shipped = 1, .held = 1}));
    EXPECT_EQ(job.outcome(), JobOutcome::DoneWithFailures);
}

// A carrier the built-in table lacks, added by the owner with its code: the consign page's own
// input and button for that code are used.
TEST_F(BatchShippingTest, AnAddedCarrierShipsWithItsCode) {
    const CarrierTable carriers(parseCarrierFile("极兔速递、极兔快递 | 极兔 | JTSD\n").rules);
    const auto [sale, purchase] = addPair("2221", "JT1234567890123", "极兔速递");
    addPair("2222", "JT1234567890124", "极兔快递", "赵六", "13600006666");
    JobContext job = context();
    const ConsignTools shipTools{driver,   browser, http,  endpoints.consign,
                                 attempts, nullptr, clock, carriers};
    batchShipOnConsignPages(job, shipTools);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"2221", "JTSD", "JT1234567890123", true},
                                                          {"2222", "JTSD", "JT1234567890124", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "极兔速递");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    EXPECT_EQ(job.outcome(), JobOutcome::Done);
}

TEST_F(BatchShippingTest, WithoutTheAddedRuleTheSameCarrierIsNotSubmitted) {
    const auto [sale, purchase] = addPair("2231", "JT1234567890123", "极兔速递");
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "");
    EXPECT_EQ(outcome, JobOutcome::Failed);
}

struct OutcomeCase {
    const char* name;
    std::vector<const char*> carriers; // one order each; "某某快递" is not in the table
    bool refuseFirst;                  // the first order's press is refused
    JobOutcome outcome;
    Counts counts;
};

void PrintTo(const OutcomeCase& test, std::ostream* out) {
    *out << test.name;
}

class BatchOutcomeTest : public BatchShippingTest, public ::testing::WithParamInterface<OutcomeCase> {};

// What the run did decides how it ends: nothing shipped and something failed is a failed run (exit
// status 7 in a chain), some failures a run done with failures (9), none a run done (0).
TEST_P(BatchOutcomeTest, TheOutcomeAndTheCountsTellWhatTheRunDid) {
    const OutcomeCase& test = GetParam();
    const char* names[] = {"张三", "李四", "王五"};
    for (std::size_t order = 0; order < test.carriers.size(); ++order)
        addPair(std::to_string(2101 + order), std::to_string(7500000000000LL + order), test.carriers[order],
                names[order], ("1390000" + std::to_string(1000 + order)).c_str());
    if (test.refuseFirst)
        consign.refuse("2101");
    run();
    EXPECT_EQ(outcome, test.outcome);
    ASSERT_FALSE(notices.informations().empty());
    EXPECT_EQ(notices.informations().back(), doneText(test.counts));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchOutcomeTest,
    ::testing::Values(
        OutcomeCase{"AllShipped", {"圆通速递", "中通快递"}, false, JobOutcome::Done, {.shipped = 2}},
        OutcomeCase{"SomeFailed",
                    {"某某快递", "中通快递"},
                    false,
                    JobOutcome::DoneWithFailures,
                    {.shipped = 1, .failed = 1}},
        OutcomeCase{"AllFailed", {"某某快递", "某某快递"}, false, JobOutcome::Failed, {.failed = 2}},
        // Without a journal the press is not looked at again in the run: it stays unconfirmed.
        OutcomeCase{
            "UnconfirmedAndNothingShipped", {"圆通速递"}, true, JobOutcome::Failed, {.unconfirmed = 1}},
        OutcomeCase{"UnconfirmedBesideAShipment",
                    {"圆通速递", "中通快递"},
                    true,
                    JobOutcome::DoneWithFailures,
                    {.shipped = 1, .unconfirmed = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dropship::test
