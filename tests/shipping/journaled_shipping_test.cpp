// Batch shipping with the shipping journal against the simulator's consign page: every attempt
// recorded before the press and finished with its outcome; an order the journal shows shipped is
// never submitted again; an attempt whose outcome was never learned is checked on the page first.

#include "../model/list_file_fixture.h"
#include "consign_fixture.h"
#include "full_disk_vfs.h"
#include "shipping/batch_shipping.h"
#include "shipping/journal_check.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"

#include <map>

namespace dropship::test {
namespace {

using Shipment = sim::ConsignSimState::Shipment;
using testing_support::TempDir;

class JournaledShippingTest : public ConsignSimTest {
  protected:
    void SetUp() override {
        ConsignSimTest::SetUp();
        std::string error;
        journal = ShippingJournal::open(dir / kShippingJournalFile, error, clock);
        ASSERT_TRUE(journal) << error;
    }

    // A whole batch run, stopped by its own gate (a fresh one for every run, as every run has).
    void run() {
        JobGate runGate;
        JobContext job(runGate, notices, pacer, purchases, sales, {},
                       [this] { noticesBeforeStartEnabled.push_back(notices.entries().size()); });
        const ConsignTools shipTools = tools(journal.get());
        stopRun = [&runGate] { runGate.requestStop(); };
        batchShipOnConsignPages(job, shipTools, [this] { ++saves; });
        outcome = job.outcome();
        stopRun = nullptr;
    }
    // The order number and outcome of every attempt in the journal, oldest first.
    std::vector<std::pair<std::string, AttemptOutcome>> attemptsRecorded() {
        std::vector<std::pair<std::string, AttemptOutcome>> recorded;
        const std::optional<std::vector<JournalEntry>> entries = journal->entries();
        if (!entries)
            ADD_FAILURE() << "journal unreadable: " << journal->lastError();
        for (const JournalEntry& entry : entries ? *entries : std::vector<JournalEntry>())
            recorded.emplace_back(entry.record.orderNumber, entry.outcome);
        return recorded;
    }
    // For every order: the sales list, the journal and the marketplace's consign page name the same
    // waybill, and the marketplace received the order's submissions at most once each time it
    // took one (no order shipped twice, no second submission while the first was being taken).
    void expectOneTruth(const std::map<std::string, std::string>& waybills) {
        for (const auto& [order, waybill] : waybills) {
            SCOPED_TRACE(order);
            std::string inList;
            for (int row = 0; row < sales.rowCount(); ++row)
                if (sales.cell(row, SalesColumn::OrderNumber) == order)
                    inList = sales.cell(row, SalesColumn::WaybillNumber);
            EXPECT_EQ(inList, waybill);
            JournalEntry deciding;
            EXPECT_EQ(journal->standing(order, &deciding), OrderStanding::Shipped);
            EXPECT_EQ(deciding.shippedWaybill(), waybill);
            const std::string page = http.httpRequest(consignPageAddress(endpoints.consign, order));
            EXPECT_EQ(shipmentOnPage(page).waybill, waybill);
            int submissions = 0;
            for (const Shipment& shipment : consign.shipments())
                submissions += shipment.orderNumber == order;
            EXPECT_LE(submissions, 1);
        }
    }
    // A second purchase to the sale's recipient with another waybill: a second pair of the order.
    RowId addSecondPurchase(RowId purchase, const std::string& waybill) {
        const RowId second = purchases.appendRow().id;
        for (int column = 0; column < PurchaseColumn::Count; ++column)
            purchases.setCell(second, column, purchases.cell(purchase, column));
        purchases.setCell(second, PurchaseColumn::WaybillNumber, waybill);
        return second;
    }

    // The sales list fetched anew: the row of the order back as the marketplace reports it.
    RowId fetchAgain(RowId sale) {
        std::vector<std::string> cells = sales.rowCells(sales.rowIndex(sale));
        sales.removeRow(sales.rowIndex(sale));
        for (const int column : {SalesColumn::WaybillNumber, SalesColumn::Carrier, SalesColumn::Status,
                                 SalesColumn::ShippingResult, SalesColumn::Scanned})
            cells[column].clear();
        const RowId again = sales.appendRow().id;
        for (int column = 0; column < SalesColumn::Count; ++column)
            sales.setCell(again, column, cells[column]);
        return again;
    }

    TempDir dir;
    std::unique_ptr<ShippingJournal> journal;
    std::function<void()> stopRun;         // stops the run in progress
    JobOutcome outcome = JobOutcome::Done; // of the last run
    int saves = 0;                         // the lists' saves asked for
};

TEST_F(JournaledShippingTest, EveryAttemptIsRecordedBeforeThePressAndFinishedAfter) {
    const auto [sale, purchase] = addPair("2001", "YT0000000000001");
    purchases.setCell(purchase, PurchaseColumn::OrderNumber, "P2001");
    consign.refuse("2002");
    addPair("2002", "ZT0000000000002", "中通快递", "欧阳小明", "13900002222");
    addPair("2003", "XX3", "某某快递", "李四", "13700003333"); // carrier not in the table: no attempt
    std::vector<std::vector<std::pair<std::string, AttemptOutcome>>> atPress;
    driver.beforeCall = [&](const std::string& call) {
        // Clicks on the span and the link read the same as the press: the same journal, once.
        if (call == "invokeMethod click" && (atPress.empty() || atPress.back() != attemptsRecorded()))
            atPress.push_back(attemptsRecorded());
    };
    run();
    using O = AttemptOutcome;
    EXPECT_EQ(atPress, (std::vector<std::vector<std::pair<std::string, O>>>{
                           {{"2001", O::Pending}}, {{"2001", O::Shipped}, {"2002", O::Pending}}}));
    // 2002's press was refused: unconfirmed at first, then, looked at again after the other rows,
    // still unshipped.
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, O>>{{"2001", O::Shipped}, {"2002", O::Refused}}));
    const std::optional<std::vector<JournalEntry>> entries = journal->entries();
    ASSERT_TRUE(entries && !entries->empty());
    const JournalEntry& first = entries->front();
    EXPECT_EQ(gbkToUtf8(first.record.recipient), "张三");
    EXPECT_EQ(first.record.purchaseOrder, "P2001");
    EXPECT_EQ(first.record.waybill, "YT0000000000001");
    EXPECT_EQ(gbkToUtf8(first.record.carrier), "圆通速递");
    EXPECT_EQ(first.record.carrierCode, "YTO");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(
        notices.informations(),
        (std::vector<std::string>{"发货完成\n发货成功 1 个，失败 2 个，待确认 0 个，发货记录中已发货 0 个，"
                                  "没有匹配 0 个，已在别处发货 0 个，交易已关闭 0 个"}));
    EXPECT_EQ(outcome, JobOutcome::DoneWithFailures);
}

TEST_F(JournaledShippingTest, AnOrderInTheJournalIsNotShippedAgainAfterItsRowIsFetchedAnew) {
    const auto [sale, purchase] = addPair("3001", "YT0000000000001");
    run();
    ASSERT_EQ(consign.shipments(), (std::vector<Shipment>{{"3001", "YTO", "YT0000000000001", true}}));
    const int views = consign.pageViews("3001");
    const std::size_t loads = browser.loadedUrls().size();
    // The marketplace still lists it (its report lags), and a second purchase row now pairs too.
    const RowId again = fetchAgain(sale);
    const RowId second = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(second, column, purchases.cell(purchase, column));
    purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT0000000000002");
    run();
    EXPECT_EQ(consign.shipments().size(), 1u);
    EXPECT_EQ(consign.pageViews("3001"), views); // not even opened
    EXPECT_EQ(browser.loadedUrls().size(), loads);
    // The row gets back what the marketplace holds, and says where it came from.
    EXPECT_EQ(salesText(again, SalesColumn::WaybillNumber), "YT0000000000001");
    EXPECT_EQ(salesText(again, SalesColumn::Carrier), "圆通速递");
    EXPECT_EQ(salesText(again, SalesColumn::ShippingResult), "发货记录：已发货 YT0000000000001");
    EXPECT_EQ(salesText(again, SalesColumn::Scanned), "已扫描");
    EXPECT_EQ(attemptsRecorded().size(), 1u);
    EXPECT_EQ(notices.informations().back(), "发货完成\n发货成功 0 个，失败 0 个，待确认 0 "
                                             "个，发货记录中已发货 1 个，没有匹配 0 个，已在别处发货 0 个，"
                                             "交易已关闭 0 个");
    EXPECT_EQ(outcome, JobOutcome::Done);
}

// An order found shipped elsewhere with a carrier the page did not name keeps an empty 快递公司, so
// its row stays a candidate: every run holds it back and its row says why.
TEST_F(JournaledShippingTest, AnOrderTheJournalHoldsShippedSaysWhyItIsNotSubmitted) {
    const auto [sale, purchase] = addPair("3101", "YT0000000000001");
    const auto id = journal->begin({"3101", "", "", "YT0000000000001", utf8ToGbk("圆通速递"), "YTO"});
    ASSERT_TRUE(id && journal->finish(*id, AttemptOutcome::FoundShipped, {"XX77", ""}));
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_TRUE(browser.loadedUrls().empty());
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "XX77");
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发货记录：已发货 XX77");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
    // The user marks it unshipped (as 标记为未发货 does); the next run still does not submit it.
    for (const int column :
         {SalesColumn::WaybillNumber, SalesColumn::Carrier, SalesColumn::Status, SalesColumn::ShippingResult})
        sales.setCell(sale, column, "");
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发货记录：已发货 XX77");
}

// The journal window's 允许再次发货, for the rare real re-shipment (here the marketplace let the
// shipment go and offers the form again): a released order is a candidate like any other again.
TEST_F(JournaledShippingTest, AReleasedOrderIsSubmittedAgain) {
    const auto [sale, purchase] = addPair("3201", "YT0000000000002");
    const auto id = journal->begin({"3201", "", "", "YT0000000000001", utf8ToGbk("圆通速递"), "YTO"});
    ASSERT_TRUE(id && journal->finish(*id, AttemptOutcome::Shipped));
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT0000000000001");
    ASSERT_TRUE(journal->releaseOrder("3201"));
    for (const int column :
         {SalesColumn::WaybillNumber, SalesColumn::Carrier, SalesColumn::Status, SalesColumn::ShippingResult})
        sales.setCell(sale, column, "");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"3201", "YTO", "YT0000000000002", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT0000000000002");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
}

// A first run ends before its outcome is learned (a stop before or after the press, or a crash
// that left the attempt pending), the marketplace having taken the submission or not. The next run
// submits again only when that cannot ship the order twice.
enum class FirstRunEnd { StopBeforePress, StopAfterPress, CrashAfterPress };

struct UnlearnedCase {
    const char* name;
    FirstRunEnd end;
    bool taken; // the marketplace holds the order shipped after the first run
    AttemptOutcome firstRecorded;
    std::size_t submissions; // after both runs
    std::vector<AttemptOutcome> recorded;
};

void PrintTo(const UnlearnedCase& test, std::ostream* out) {
    *out << test.name;
}

class UnlearnedOutcomeTest : public JournaledShippingTest,
                             public ::testing::WithParamInterface<UnlearnedCase> {};

TEST_P(UnlearnedOutcomeTest, TheNextRunSubmitsOnlyWhatThePageShowsUnshipped) {
    const UnlearnedCase& test = GetParam();
    addPair("4001", "YT0000000000001");
    if (test.end == FirstRunEnd::CrashAfterPress) {
        // The process died after the press: the attempt stayed pending, the submission was taken or not.
        ASSERT_TRUE(
            journal->begin({"4001", utf8ToGbk("张三"), "", "YT0000000000001", utf8ToGbk("圆通速递"), "YTO"}));
        if (test.taken)
            consign.markShipped("4001", "YTO", "YT0000000000001");
    } else {
        if (!test.taken)
            consign.refuse("4001");
        const int stopAt = test.end == FirstRunEnd::StopBeforePress ? 1 : 2; // 2 s after opening, 1st check
        pacer.beforeWait = [this, stopAt](int number) {
            if (number == stopAt)
                stopRun();
        };
        run();
        pacer.beforeWait = nullptr;
    }
    const std::vector<AttemptOutcome> first = {test.firstRecorded};
    std::vector<AttemptOutcome> recorded;
    for (const auto& [order, outcome] : attemptsRecorded())
        recorded.push_back(outcome);
    ASSERT_EQ(recorded, first);
    consign.refuse("4001"); // a second submission would only be seen, never taken
    run();
    EXPECT_EQ(consign.shipments().size(), test.submissions);
    recorded.clear();
    for (const auto& [order, outcome] : attemptsRecorded())
        recorded.push_back(outcome);
    EXPECT_EQ(recorded, test.recorded);
}

using O = AttemptOutcome;
INSTANTIATE_TEST_SUITE_P(Ends, UnlearnedOutcomeTest,
                         ::testing::Values(UnlearnedCase{"StopBeforePress",
                                                         FirstRunEnd::StopBeforePress,
                                                         false,
                                                         O::StoppedBeforeSubmit,
                                                         1,
                                                         {O::StoppedBeforeSubmit, O::Refused}},
                                           UnlearnedCase{"StopAfterPressTaken",
                                                         FirstRunEnd::StopAfterPress,
                                                         true,
                                                         O::StoppedAfterSubmit,
                                                         1,
                                                         {O::ConfirmedLater}},
                                           UnlearnedCase{"StopAfterPressRefused",
                                                         FirstRunEnd::StopAfterPress,
                                                         false,
                                                         O::StoppedAfterSubmit,
                                                         2,
                                                         {O::Refused, O::Refused}},
                                           UnlearnedCase{"CrashAfterPressTaken",
                                                         FirstRunEnd::CrashAfterPress,
                                                         true,
                                                         O::Pending,
                                                         0,
                                                         {O::ConfirmedLater}},
                                           UnlearnedCase{"CrashAfterPressRefused",
                                                         FirstRunEnd::CrashAfterPress,
                                                         false,
                                                         O::Pending,
                                                         1,
                                                         {O::Refused, O::Refused}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The look at an unknown order's page fails (a server error, twice: before the other rows and
// after them): nothing is submitted, the journal still does not know, and the run says so.
TEST_F(JournaledShippingTest, APageThatTellsNothingHoldsAnUnknownOrderBack) {
    const auto [sale, purchase] = addPair("5001", "YT0000000000001");
    ASSERT_TRUE(journal->begin({"5001", "", "", "YT0000000000001", "", "YTO"}));
    consign.failNextReads("5001", 2);
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_TRUE(browser.loadedUrls().empty());
    EXPECT_EQ(consign.pageViews("5001"), 2);
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, AttemptOutcome>>{{"5001", O::Pending}}));
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "");
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_NE(notices.informations().back().find("待确认 1 个"), std::string::npos);
}

// With the session ended the look at an unknown order meets the log-in page: the run ends there.
TEST_F(JournaledShippingTest, TheLogInPageAtTheLookEndsTheRun) {
    addPair("5002", "YT0000000000001");
    ASSERT_TRUE(journal->begin({"5002", "", "", "YT0000000000001", "", "YTO"}));
    logOut();
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_TRUE(browser.loadedUrls().empty());
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, AttemptOutcome>>{{"5002", O::Pending}}));
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

TEST_F(JournaledShippingTest, AJournalThatCannotTakeTheRecordEndsTheRunBeforeThePage) {
    addPair("6001", std::string(64 * 1024, '7')); // a record needing pages the journal may not take
    journal->limitPagesForTest(1);
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_TRUE(browser.loadedUrls().empty());
    ASSERT_EQ(notices.informations().size(), 1u);
    EXPECT_TRUE(notices.informations().front().starts_with("磁盘已满：发货记录无法读写（磁盘已满"))
        << notices.informations().front();
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_EQ(noticesBeforeStartEnabled, (std::vector<std::size_t>{0}));
    EXPECT_EQ(sales.cell(0, SalesColumn::Scanned), ""); // ended like a stop: no mark on its row
}

// The marketplace takes the press but shows the shipment only 14 s later, after the five checks.
// The order is unconfirmed, its second pair is not submitted, and when it comes up again (after the
// other rows, once the press is old enough) its page is read first: shipped, with the waybill pressed.
TEST_F(JournaledShippingTest, ALateConfirmationIsTakenWhenTheOrderComesUpAgain) {
    addPair("8001", "YT0000000000001");
    const auto [late, latePurchase] =
        addPair("8002", "ZT0000000000002", "中通快递", "欧阳小明", "13900002222");
    const RowId second = addSecondPurchase(latePurchase, "ZT0000000000003");
    addPair("8003", "ST0000000000003", "申通快递", "李四", "13700003333");
    consign.confirmLate("8002", std::chrono::seconds(14));
    std::vector<std::string> lateRowDuringRun;
    driver.beforeCall = [&](const std::string& call) {
        if (call.starts_with("setInputValue Id=offlineMailNoSTO")) // 8003's attempt, after 8002's
            lateRowDuringRun = {salesText(late, SalesColumn::Status),
                                salesText(late, SalesColumn::ShippingResult),
                                purchaseText(latePurchase, PurchaseColumn::Status)};
    };
    run();
    EXPECT_EQ(lateRowDuringRun, (std::vector<std::string>{"已匹配发货待确认", "待确认", ""}));
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"8001", "YTO", "YT0000000000001", true},
                                                          {"8002", "ZTO", "ZT0000000000002", true},
                                                          {"8003", "STO", "ST0000000000003", true}}));
    expectOneTruth({{"8001", "YT0000000000001"}, {"8002", "ZT0000000000002"}, {"8003", "ST0000000000003"}});
    EXPECT_EQ(salesText(late, SalesColumn::Carrier), "中通快递");
    EXPECT_EQ(salesText(late, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(latePurchase, PurchaseColumn::Status), "已操作成功");
    EXPECT_EQ(purchaseText(second, PurchaseColumn::Status), "");
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, AttemptOutcome>>{
                  {"8001", O::Shipped}, {"8002", O::ConfirmedLater}, {"8003", O::Shipped}}));
    EXPECT_EQ(outcome, JobOutcome::Done);
    EXPECT_NE(notices.informations().back().find("发货成功 3 个"), std::string::npos);
}

// The page could not be read during the checks nor when the order came up again: the order stays
// unconfirmed through the run. The next run (after a restart) reads its page first and takes the
// shipment; nothing is submitted a second time.
TEST_F(JournaledShippingTest, AnOrderUnconfirmedAtTheEndOfARunIsTakenByTheNextRun) {
    const auto [sale, purchase] = addPair("8101", "YT0000000000001");
    addSecondPurchase(purchase, "YT0000000000009");
    // The page after the submission, the five checks and the look after the other rows.
    consign.failNextReads("8101", 7);
    run();
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "待确认");
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, AttemptOutcome>>{{"8101", O::Unconfirmed}}));
    run();
    EXPECT_EQ(outcome, JobOutcome::Done);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"8101", "YTO", "YT0000000000001", true}}));
    expectOneTruth({{"8101", "YT0000000000001"}});
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, AttemptOutcome>>{{"8101", O::ConfirmedLater}}));
}

// The press was refused (the page, looked at again once the press is old enough, still offers the
// form): that pair failed, and the order's scan goes on with its next pair in the same run.
TEST_F(JournaledShippingTest, ARefusalSeenLaterLetsTheScanGoOnToTheNextPair) {
    const auto [sale, purchase] = addPair("8201", "YT0000000000001");
    const RowId second = addSecondPurchase(purchase, "YT0000000000002");
    consign.refuse("8201", 1);
    std::vector<Clock::Duration> entered; // when each attempt typed its waybill, just before its press
    driver.beforeCall = [&](const std::string& call) {
        if (call.starts_with("setInputValue"))
            entered.push_back(clock.elapsed());
    };
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"8201", "YTO", "YT0000000000001", false},
                                                          {"8201", "YTO", "YT0000000000002", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT0000000000002");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作失败");
    EXPECT_EQ(purchaseText(second, PurchaseColumn::Status), "已操作成功");
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, AttemptOutcome>>{
                                      {"8201", O::Refused}, {"8201", O::Shipped}}));
    // The page was not taken as a refusal before the press was a minute old (the journal's time
    // stamps have whole seconds).
    ASSERT_EQ(entered.size(), 2u);
    EXPECT_GE(entered[1] - entered[0], std::chrono::seconds(59));
    EXPECT_EQ(outcome, JobOutcome::DoneWithFailures);
}

// A closed trade is recorded once; later runs do not open its page again.
TEST_F(JournaledShippingTest, AClosedOrderIsNotTriedAgain) {
    const auto [sale, purchase] = addPair("8301", "YT0000000000001");
    consign.close("8301");
    run();
    const int views = consign.pageViews("8301");
    const std::size_t loads = browser.loadedUrls().size();
    run();
    EXPECT_EQ(consign.pageViews("8301"), views);
    EXPECT_EQ(browser.loadedUrls().size(), loads);
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "交易已关闭");
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, AttemptOutcome>>{{"8301", O::Closed}}));
    EXPECT_NE(notices.informations().back().find("交易已关闭 1 个"), std::string::npos);
    EXPECT_EQ(outcome, JobOutcome::Done);
}

// What a kill leaves: the journal holds shipments the saved lists do not (their rows were written,
// then lost with the process). The next run writes them back before its first row and submits none.
TEST_F(JournaledShippingTest, ShipmentsTheListsLostAreWrittenBackFromTheJournal) {
    std::map<std::string, std::string> waybills;
    std::vector<std::pair<RowId, RowId>> rows;
    const char* names[] = {"张三", "李四", "王五", "赵六"};
    for (int order = 0; order < 4; ++order) {
        const std::string number = std::to_string(8401 + order);
        const std::string waybill = "YT000000000000" + std::to_string(order);
        rows.push_back(addPair(number, waybill, "圆通速递", names[order],
                               ("1370000" + std::to_string(1000 + order)).c_str()));
        purchases.setCell(rows.back().second, PurchaseColumn::OrderNumber, "P" + number);
        if (order == 3)
            continue; // never shipped
        const auto id = journal->begin({number, "", "P" + number, waybill, utf8ToGbk("圆通速递"), "YTO"});
        ASSERT_TRUE(id && journal->finish(*id, AttemptOutcome::Shipped));
        consign.markShipped(number, "YTO", waybill);
        waybills[number] = waybill;
    }
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"8404", "YTO", "YT0000000000003", true}}));
    waybills["8404"] = "YT0000000000003";
    expectOneTruth(waybills);
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        EXPECT_EQ(salesText(rows[order].first, SalesColumn::Carrier), "圆通速递");
        EXPECT_EQ(salesText(rows[order].first, SalesColumn::Status), "已匹配发货发功");
        EXPECT_EQ(salesText(rows[order].first, SalesColumn::ShippingResult),
                  "发货记录：已发货 YT000000000000" + std::to_string(order));
        EXPECT_EQ(purchaseText(rows[order].second, PurchaseColumn::Status), "已操作成功");
    }
    EXPECT_NE(
        notices.informations().back().find("发货成功 1 个，失败 0 个，待确认 0 个，发货记录中已发货 3 个"),
        std::string::npos);
}

// The journal cannot even be set up (the disk filled before the run): the run ends before any page
// opens, and the notice says that the disk is full, not what SQLite made of it.
TEST_F(JournaledShippingTest, AJournalOnAFullDiskEndsTheRunSayingTheDiskIsFull) {
    FullDiskVfs disk;
    disk.setSpace(0);
    TempDir fresh;
    std::string error;
    EXPECT_FALSE(ShippingJournal::open(fresh / kShippingJournalFile, error));
    disk.setSpace(-1);
    JobContext job = context();
    EXPECT_EQ(endRunForJournal(job, error), ShipResult::JobEnded);
    ASSERT_EQ(notices.informations().size(), 1u);
    EXPECT_TRUE(notices.informations().front().starts_with("磁盘已满：发货记录无法读写"))
        << notices.informations().front();
    EXPECT_EQ(notices.informations().front().find("no such table"), std::string::npos);
    EXPECT_EQ(job.outcome(), JobOutcome::Failed);
    EXPECT_TRUE(browser.loadedUrls().empty());
}

// Across runs: a waybill the journal holds shipped for one recipient is held for an order of
// another recipient, and the journal says so once, however many runs meet the pair again. Another
// order of the same recipient may still use it (two sales in one parcel).
TEST_F(JournaledShippingTest, AWaybillShippedToAnotherRecipientIsHeld) {
    const std::string waybill = "YT1000000000009";
    const auto first = journal->begin(
        {"9001", utf8ToGbk("张三"), "P9001", waybill, utf8ToGbk("圆通速递"), "YTO", "13800001111"});
    ASSERT_TRUE(first && journal->finish(*first, AttemptOutcome::Shipped));
    const auto [other, otherPurchase] = addPair("9002", waybill, "圆通速递", "李四", "13900002222");
    const auto [same, samePurchase] = addPair("9003", waybill, "圆通速递", "张三", "13800001111");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"9003", "YTO", waybill, true}}));
    EXPECT_EQ(salesText(other, SalesColumn::ShippingResult), "同一单号已用于其他收件人");
    EXPECT_EQ(salesText(other, SalesColumn::Carrier), "");
    EXPECT_EQ(purchaseText(otherPurchase, PurchaseColumn::Status), "");
    EXPECT_EQ(salesText(same, SalesColumn::ShippingResult), "发功");
    run();
    EXPECT_EQ(consign.shipments().size(), 1u);
    EXPECT_EQ(attemptsRecorded(), (std::vector<std::pair<std::string, AttemptOutcome>>{
                                      {"9001", O::Shipped}, {"9002", O::Held}, {"9003", O::Shipped}}));
    const std::vector<JournalEntry> entries = *journal->entries();
    EXPECT_EQ(entries[1].note, "同一单号已用于其他收件人");
    EXPECT_EQ(entries[1].record.waybill, waybill);
    EXPECT_EQ(entries[1].record.mobile, "13900002222");
    EXPECT_EQ(entries[2].record.mobile, "13800001111"); // every attempt keeps the buyer's mobile now
    // A held pair neither ships nor holds its order back.
    EXPECT_EQ(journal->standing("9002"), OrderStanding::Clear);
    EXPECT_NE(notices.informations().back().find("被拦下 1 个"), std::string::npos);
}

// A record written before the journal kept mobiles names the recipient by name alone.
TEST_F(JournaledShippingTest, AnOlderRecordWithoutAMobileComparesNames) {
    const auto first = journal->begin({"9011", utf8ToGbk("王五"), "", "YT1000000000011", "", "YTO"});
    ASSERT_TRUE(first && journal->finish(*first, AttemptOutcome::Shipped));
    addPair("9012", "YT1000000000011", "圆通速递", "王五", "13700003333");
    const auto [other, otherPurchase] = addPair("9013", "YT1000000000011", "圆通速递", "赵六", "13600006666");
    run();
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"9012", "YTO", "YT1000000000011", true}}));
    EXPECT_EQ(salesText(other, SalesColumn::ShippingResult), "同一单号已用于其他收件人");
}

// The preview says what the run then does: the pairs it would submit first are the submissions the
// marketplace receives, in the same order.
TEST_F(JournaledShippingTest, ThePreviewsPairsAreThePairsTheRunSubmits) {
    addPair("7001", "YT0000000000001");
    const auto [twice, unknown] = addPair("7002", "X2", "某某快递", "欧阳小明", "13900002222");
    const RowId known = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(known, column, purchases.cell(unknown, column));
    purchases.setCell(known, PurchaseColumn::WaybillNumber, "ZT0000000000002");
    purchases.setCell(known, PurchaseColumn::Carrier, utf8ToGbk("中通快递"));
    addPair("7003", "", "圆通速递", "赵六", "13600006666"); // no waybill number yet
    addPair("7004", "ST0000000000004", "申通快递", "李四", "13700003333");
    const auto shipped = journal->begin({"7004", "", "", "ST0000000000004", "", "STO"});
    ASSERT_TRUE(shipped && journal->finish(*shipped, AttemptOutcome::Shipped));

    std::vector<Shipment> previewed;
    for (const PreviewRow& row : previewMatches(sales, purchases, journal.get()))
        for (const PreviewPair& pair : row.pairs)
            if (row.status == PreviewStatus::WouldShip && pair.firstSubmitted)
                previewed.push_back({row.orderNumber, pair.carrierCode, pair.waybill, true});
    EXPECT_EQ(previewed, (std::vector<Shipment>{{"7001", "YTO", "YT0000000000001", true},
                                                {"7002", "ZTO", "ZT0000000000002", true}}));
    run();
    EXPECT_EQ(consign.shipments(), previewed);
}

} // namespace
} // namespace dropship::test
