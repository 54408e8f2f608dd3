// Batch shipping with the shipping journal against the simulator's consign page: every attempt
// recorded before the press and finished with its outcome; an order the journal shows shipped is
// never submitted again; an attempt whose outcome was never learned is checked on the page first.

#include "../model/list_file_fixture.h"
#include "consign_fixture.h"
#include "shipping/batch_shipping.h"
#include "shipping/match_preview.h"
#include "shipping/shipping_journal.h"

namespace dropship::test {
namespace {

using Shipment = sim::ConsignSimState::Shipment;
using testing_support::TempDir;

class JournaledShippingTest : public ConsignSimTest {
  protected:
    void SetUp() override {
        ConsignSimTest::SetUp();
        std::string error;
        journal = ShippingJournal::open(dir / kShippingJournalFile, error);
        ASSERT_TRUE(journal) << error;
    }

    // A whole batch run, stopped by its own gate (a fresh one for every run, as every run has).
    void run() {
        JobGate runGate;
        JobContext job(runGate, notices, pacer, purchases, sales, {},
                       [this] { noticesBeforeStartEnabled.push_back(notices.entries().size()); });
        const ConsignTools shipTools = tools(journal.get());
        stopRun = [&runGate] { runGate.requestStop(); };
        batchShipJob(job, [&](const ShippingPair& pair) { return shipOnConsignPage(job, shipTools, pair); });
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
    std::function<void()> stopRun; // stops the run in progress
};

TEST_F(JournaledShippingTest, EveryAttemptIsRecordedBeforeThePressAndFinishedAfter) {
    const auto [sale, purchase] = addPair("2001", "YT1");
    purchases.setCell(purchase, PurchaseColumn::OrderNumber, "P2001");
    consign.refuse("2002");
    addPair("2002", "ZT2", "中通快递", "欧阳小明", "13900002222");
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
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, O>>{{"2001", O::Shipped}, {"2002", O::Failed}}));
    const std::optional<std::vector<JournalEntry>> entries = journal->entries();
    ASSERT_TRUE(entries && !entries->empty());
    const JournalEntry& first = entries->front();
    EXPECT_EQ(gbkToUtf8(first.record.recipient), "张三");
    EXPECT_EQ(first.record.purchaseOrder, "P2001");
    EXPECT_EQ(first.record.waybill, "YT1");
    EXPECT_EQ(gbkToUtf8(first.record.carrier), "圆通速递");
    EXPECT_EQ(first.record.carrierCode, "YTO");
    // The Parts' cells and notices are as they are without a journal.
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(notices.informations(), (std::vector<std::string>{"发货完成"}));
}

TEST_F(JournaledShippingTest, AnOrderInTheJournalIsNotShippedAgainAfterItsRowIsFetchedAnew) {
    const auto [sale, purchase] = addPair("3001", "YT1");
    run();
    ASSERT_EQ(consign.shipments(), (std::vector<Shipment>{{"3001", "YTO", "YT1", true}}));
    const int views = consign.pageViews("3001");
    const std::size_t loads = browser.loadedUrls().size();
    // The marketplace still lists it (its report lags), and a second purchase row now pairs too.
    const RowId again = fetchAgain(sale);
    const RowId second = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(second, column, purchases.cell(purchase, column));
    purchases.setCell(second, PurchaseColumn::WaybillNumber, "YT2");
    run();
    EXPECT_EQ(consign.shipments().size(), 1u);
    EXPECT_EQ(consign.pageViews("3001"), views); // not even opened
    EXPECT_EQ(browser.loadedUrls().size(), loads);
    EXPECT_EQ(salesText(again, SalesColumn::Carrier), "");
    EXPECT_EQ(salesText(again, SalesColumn::Scanned), "已扫描");
    EXPECT_EQ(attemptsRecorded().size(), 1u);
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
    addPair("4001", "YT1");
    if (test.end == FirstRunEnd::CrashAfterPress) {
        // The process died after the press: the attempt stayed pending, the submission was taken or not.
        ASSERT_TRUE(journal->begin({"4001", utf8ToGbk("张三"), "", "YT1", utf8ToGbk("圆通速递"), "YTO"}));
        if (test.taken)
            consign.markShipped("4001", "YTO", "YT1");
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
                                                         {O::StoppedBeforeSubmit, O::Failed}},
                                           UnlearnedCase{"StopAfterPressTaken",
                                                         FirstRunEnd::StopAfterPress,
                                                         true,
                                                         O::StoppedAfterSubmit,
                                                         1,
                                                         {O::FoundShipped}},
                                           UnlearnedCase{"StopAfterPressRefused",
                                                         FirstRunEnd::StopAfterPress,
                                                         false,
                                                         O::StoppedAfterSubmit,
                                                         2,
                                                         {O::FoundUnshipped, O::Failed}},
                                           UnlearnedCase{"CrashAfterPressTaken",
                                                         FirstRunEnd::CrashAfterPress,
                                                         true,
                                                         O::Pending,
                                                         0,
                                                         {O::FoundShipped}},
                                           UnlearnedCase{"CrashAfterPressRefused",
                                                         FirstRunEnd::CrashAfterPress,
                                                         false,
                                                         O::Pending,
                                                         1,
                                                         {O::FoundUnshipped, O::Failed}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournaledShippingTest, APageThatTellsNothingHoldsAnUnknownOrderBack) {
    addPair("5001", "YT1");
    ASSERT_TRUE(journal->begin({"5001", "", "", "YT1", "", "YTO"}));
    logOut(); // the check gets the log-in page: neither shipped nor unshipped
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_TRUE(browser.loadedUrls().empty());
    EXPECT_EQ(attemptsRecorded(),
              (std::vector<std::pair<std::string, AttemptOutcome>>{{"5001", O::Pending}}));
}

TEST_F(JournaledShippingTest, AJournalThatCannotTakeTheRecordEndsTheRunBeforeThePage) {
    addPair("6001", std::string(64 * 1024, '7')); // a record needing pages the journal may not take
    journal->limitPagesForTest(1);
    run();
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_TRUE(browser.loadedUrls().empty());
    ASSERT_EQ(notices.informations().size(), 1u);
    EXPECT_TRUE(notices.informations().front().starts_with("发货记录无法读写"))
        << notices.informations().front();
    EXPECT_EQ(noticesBeforeStartEnabled, (std::vector<std::size_t>{0}));
    EXPECT_EQ(sales.cell(0, SalesColumn::Scanned), ""); // ended like a stop: no mark on its row
}

// The preview says what the run then does: the pairs it would submit first are the submissions the
// marketplace receives, in the same order.
TEST_F(JournaledShippingTest, ThePreviewsPairsAreThePairsTheRunSubmits) {
    addPair("7001", "YT1");
    const auto [twice, unknown] = addPair("7002", "X2", "某某快递", "欧阳小明", "13900002222");
    const RowId known = purchases.appendRow().id;
    for (int column = 0; column < PurchaseColumn::Count; ++column)
        purchases.setCell(known, column, purchases.cell(unknown, column));
    purchases.setCell(known, PurchaseColumn::WaybillNumber, "ZT2");
    purchases.setCell(known, PurchaseColumn::Carrier, utf8ToGbk("中通快递"));
    addPair("7003", "", "圆通速递", "赵六", "13600006666"); // no waybill number yet
    addPair("7004", "ST4", "申通快递", "李四", "13700003333");
    const auto shipped = journal->begin({"7004", "", "", "ST4", "", "STO"});
    ASSERT_TRUE(shipped && journal->finish(*shipped, AttemptOutcome::Shipped));

    std::vector<Shipment> previewed;
    for (const PreviewRow& row : previewMatches(sales, purchases, journal.get()))
        for (const PreviewPair& pair : row.pairs)
            if (row.status == PreviewStatus::WouldShip && pair.firstSubmitted)
                previewed.push_back({row.orderNumber, pair.carrierCode, pair.waybill, true});
    EXPECT_EQ(previewed, (std::vector<Shipment>{{"7001", "YTO", "YT1", true}, {"7002", "ZTO", "ZT2", true}}));
    run();
    EXPECT_EQ(consign.shipments(), previewed);
}

} // namespace
} // namespace dropship::test
