/*
 * Tests reading the consign page's answers and the job that ships one sale–purchase pair on that
 * page. readConsignCheck and shipmentOnPage run on built strings. shipOnConsignPage runs against
 * the simulator through the fake browser and page driver. Each job test then checks the recorded
 * submissions, the rows written, the pacer's waits, the driver's calls and the notices. The waits
 * form the timeline: 2000 ms, then 1500 ms before each check, with five checks at most, and a
 * 10000 ms pause opening every eleventh attempt of the process-wide count.
 */
#include "consign_fixture.h"

namespace dropship::test {
namespace {

using Layout = sim::ConsignSimState::Layout;
using Shipment = sim::ConsignSimState::Shipment;

TEST(ConsignCheck, MarkersInTheirEncodingsAfterTheFirstByte) {
    const std::string success = utf8ToGbk("物流编号");
    const std::string captcha = "提交验证码后"; // UTF-8
    // The shipped marker counts only in GBK and the captcha marker only in UTF-8, and neither
    // counts at byte 0. A captcha beats a shipment, a shipment beats the closed words, and nothing
    // after a zero byte is found.
    const struct {
        const char* what;
        std::string answer;
        ConsignCheck seen;
    } cases[] = {
        {"success marker", "<p>" + success + ": YT1</p>", ConsignCheck::Shipped},
        {"captcha marker", "<p>" + captcha + "</p>", ConsignCheck::Captcha},
        {"both: the captcha wins", "<p>" + success + captcha + "</p>", ConsignCheck::Captcha},
        {"success marker as UTF-8", "<p>物流编号</p>", ConsignCheck::Neither},
        {"captcha marker as GBK", "<p>" + utf8ToGbk("提交验证码后") + "</p>", ConsignCheck::Neither},
        {"success marker at the first byte only", success + " YT1", ConsignCheck::Neither},
        {"success marker at the first byte and later", success + " " + success, ConsignCheck::Shipped},
        {"captcha marker at the first byte only", captcha, ConsignCheck::Neither},
        {"captcha marker after an odd run of UTF-8 bytes", "请" + captcha, ConsignCheck::Captcha},
        {"success marker across a character boundary", utf8ToGbk("啊") + success.substr(1) + "x",
         ConsignCheck::Neither},
        {"after a zero byte", std::string("<p>\0", 4) + success, ConsignCheck::Neither},
        {"empty answer (failed request)", "", ConsignCheck::Neither},
        {"trade closed", "<p>" + utf8ToGbk("该交易已关闭") + "</p>", ConsignCheck::Closed},
        {"trade closed, short", "<p>" + utf8ToGbk("交易关闭") + "</p>", ConsignCheck::Closed},
        {"closed words on a shipped page: shipped", "<p>" + success + utf8ToGbk("交易关闭") + "</p>",
         ConsignCheck::Shipped},
        {"closed words as UTF-8", "<p>交易已关闭</p>", ConsignCheck::Neither},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(readConsignCheck(test.answer), test.seen);
    }
}

// The waybill is taken after the marker, past either colon, blanks and markup; a bracketed known
// code becomes the carrier's name (SF gives 顺丰速运), and an unknown one such as ABC leaves the
// carrier empty but keeps the waybill.
TEST(ConsignCheck, TheShipmentAPageShows) {
    const std::string marker = utf8ToGbk("物流编号");
    const struct {
        const char* what;
        std::string page;
        std::string waybill;
        std::string carrierUtf8;
    } cases[] = {
        {"waybill and code, full-width colon", "<p>" + marker + utf8ToGbk("：") + "SF123 (SF)</p>", "SF123",
         "顺丰速运"},
        {"ASCII colon, blanks, no code", "<p>" + marker + " : YT9876543210</p>", "YT9876543210", ""},
        {"in markup of its own", "<td>" + marker + "</td><td>&nbsp;<b>75012345678901</b></td>",
         "75012345678901", ""},
        {"full-width bracket", "<p>" + marker + utf8ToGbk("：") + "ZT1" + utf8ToGbk("（") + "ZTO)</p>", "ZT1",
         "中通快递"},
        {"a code the table does not know", "<p>" + marker + ":X1 (ABC)</p>", "X1", ""},
        {"no waybill after the marker", "<p>" + marker + utf8ToGbk("：") + "</p>", "", ""},
        {"no marker", "<p>YT1 (YTO)</p>", "", ""},
        {"the marker at the first byte only", marker + ":YT1", "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const SeenShipment seen = shipmentOnPage(test.page);
        EXPECT_EQ(seen.waybill, test.waybill);
        EXPECT_EQ(gbkToUtf8(seen.carrier), test.carrierUtf8);
    }
}

// The order number is appended unchanged, with its blank and ampersand and no encoding.
TEST(ConsignAddress, OrderNumberAppendedUnchanged) {
    EXPECT_EQ(consignPageAddress("https://wuliu.taobao.com", "1593 0&x"),
              "https://wuliu.taobao.com/user/consign.htm?trade_id=1593 0&x");
}

class ConsignLayoutTest : public ConsignSimTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(ConsignLayoutTest, ShipsTheWaybillWithTheCarrierCodeAndWritesBothRows) {
    consign.setDefaultLayout(GetParam());
    // 韵达快运 maps to YUNDA in the built-in table, so the submission carries YUNDA and the input
    // filled is offlineMailNoYUNDA.
    const auto [sale, purchase] = addPair("1001", "YT9876543210", "韵达快运");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Shipped);

    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"1001", "YUNDA", "YT9876543210", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT9876543210");
    // The sales row takes the carrier as the purchase row wrote it, not its code.
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "韵达快运");
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "已匹配发货发功");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    // The page opened once, slept on, and the first check found the shipment.
    EXPECT_EQ(browser.loadedUrls().front(), endpoints.consign + "/user/consign.htm?trade_id=1001");
    // One 2000 ms wait, then 1500 ms before the first check, which already found the shipment.
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500}));
    // The steps in their order, whatever each found; then exactly one button pressed.
    const std::vector<std::string> calls = driver.calls();
    // Only the page-driving calls are kept: in every layout the job clicks the span, then the
    // older-version link, attaches again and waits for the waybill label, whatever each click
    // found.
    std::vector<std::string> steps;
    for (const std::string& call : calls)
        if (call == "attach" || call.starts_with("waitForText") || call.starts_with("clickElement") ||
            call.starts_with("setInputValue") || call == "elementsByTag button")
            steps.push_back(call);
    EXPECT_EQ(steps,
              (std::vector<std::string>{
                  "attach", "waitForText 自己联系物流 8000", "clickElement innerText=自己联系物流 span",
                  "clickElement innerText=切换到老版本 a", "attach", "waitForText 运单号码 5000",
                  "setInputValue Id=offlineMailNoYUNDA YT9876543210", "elementsByTag button"}));
    // Counting presses only after the buttons are listed shows that exactly one button, the
    // carrier's, was clicked.
    const auto buttons = std::find(calls.begin(), calls.end(), "elementsByTag button");
    EXPECT_EQ(std::count(buttons, calls.end(), "invokeMethod click"), 1);
    EXPECT_TRUE(notices.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConsignLayoutTest,
                         ::testing::Values(Layout::New, Layout::Old, Layout::Framed), [](const auto& info) {
                             return info.param == Layout::New   ? "New"
                                    : info.param == Layout::Old ? "Old"
                                                                : "Framed";
                         });

// The checks after a press never see the shipment: the marketplace may still confirm it, so the
// attempt is unconfirmed, not failed, and the purchase row stays as it was.
TEST_F(ConsignSimTest, FiveChecksWithoutTheShipmentLeaveThePressUnconfirmed) {
    // The checks take 2000 + 5 × 1500 = 9500 ms on the manual clock, so a 14 s late confirmation
    // is taken yet never seen; six failing reads outlast the five checks.
    const struct {
        const char* what;
        std::function<void(const std::string& order)> misbehave;
        std::size_t taken;
    } cases[] = {
        {"the submission refused", [this](const std::string& order) { consign.refuse(order); }, 0},
        {"confirmed only after 14 s",
         [this](const std::string& order) { consign.confirmLate(order, std::chrono::seconds(14)); }, 1},
        {"every check's read fails", [this](const std::string& order) { consign.failNextReads(order, 6); },
         1},
    };
    // Each case gets its own order number (1021, 1022, 1023), since the consign state is shared
    // across the loop.
    int order = 1020;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string number = std::to_string(++order);
        test.misbehave(number);
        const auto [sale, purchase] = addPair(number, "ZT1");
        // Waits pile up across cases, so only this case's slice is compared.
        const std::size_t waitsBefore = pacer.waits().size();
        JobContext job = context();
        EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Unconfirmed);
        const std::vector<long long> waits = pacer.waits();
        EXPECT_EQ(std::vector<long long>(waits.begin() + static_cast<long>(waitsBefore), waits.end()),
                  (std::vector<long long>{2000, 1500, 1500, 1500, 1500, 1500}));
        std::size_t taken = 0;
        for (const Shipment& shipment : consign.shipments())
            taken += shipment.orderNumber == number && shipment.accepted;
        EXPECT_EQ(taken, test.taken);
        // An unconfirmed press writes no waybill or carrier and marks the sale as waiting for
        // confirmation; it leaves the purchase untouched and is not counted as a failure.
        EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "");
        EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "");
        EXPECT_EQ(salesText(sale, SalesColumn::Status), "已匹配发货待确认");
        EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "待确认");
        EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
        EXPECT_EQ(job.failures(), 0);
    }
}

// A page without the carrier's confirm button (a layout we do not know, a page that did not load):
// nothing was pressed, so nothing can have been submitted, and the attempt is a failure.
TEST_F(ConsignSimTest, APageWithoutTheConfirmButtonIsAFailure) {
    const auto [sale, purchase] = addPair("1002", "ZT1");
    // Every URL now loads an empty document, so no button is ever found.
    site = [](const std::string& url) {
        auto document = std::make_shared<FakeDocument>();
        document->url = url;
        return document;
    };
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Failed);
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500, 1500, 1500, 1500, 1500}));
    // The simulator still counts five views, from the five checks, although the browser's loads go
    // to the replaced site.
    EXPECT_EQ(consign.pageViews("1002"), 5); // the five checks
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "");
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "");
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "已匹配发货失败");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "失败点右键手动发货");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作失败");
    // Only this outcome adds to the job's failures and marks the purchase row failed.
    EXPECT_EQ(job.failures(), 1);
}

TEST_F(ConsignSimTest, CaptchaEndsTheJobWritingNothing) {
    consign.requireCaptcha("1003");
    const auto [sale, purchase] = addPair("1003", "YT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::JobEnded);
    EXPECT_EQ(notices.reminders(),
              (std::vector<std::string>{"出现验证码 请右键选手动过发货过一下验证后 再点批量发货"}));
    // The start button was enabled with zero notices shown, so before the reminder was added.
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{0})); // enabled before the reminder
    EXPECT_TRUE(job.stopRequested());
    EXPECT_EQ(job.outcome(), JobOutcome::Captcha);
    // The first check saw the captcha, so no further waits followed.
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500}));
    // The sales row holds only what addPair set: the job wrote no cell.
    EXPECT_EQ(sales.rowCells(0),
              (std::vector<std::string>{"", "2024-05-01 10:00:00", "1003", "", utf8ToGbk("张三"),
                                        "13800001111", "", "", "", "", "", "", ""}));
    EXPECT_EQ(purchases.cell(purchase, PurchaseColumn::Status), "");
    EXPECT_TRUE(consign.shipments().empty());
}

TEST_F(ConsignSimTest, UnknownCarrierOpensNothingButCounts) {
    const auto [sale, purchase] = addPair("1004", "YT1", "某某快递");
    JobContext job = context();
    // No rule matches this carrier, so the job returns before touching the browser, driver, server
    // or pacer, yet the attempt still counts.
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::NotAttempted);
    EXPECT_EQ(attempts.value(), 1);
    EXPECT_TRUE(browser.loadedUrls().empty());
    EXPECT_TRUE(driver.calls().empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(pacer.waits().empty());
    EXPECT_EQ(sales.cell(sale, SalesColumn::Status), "");
    EXPECT_EQ(purchases.cell(purchase, PurchaseColumn::Status), "");
}

TEST_F(ConsignSimTest, EveryEleventhAttemptOfTheProcessPausesFirst) {
    const auto [known, knownPurchase] = addPair("1005", "YT1");
    const auto [unknown, unknownPurchase] = addPair("1006", "YT2", "某某快递");
    // Attempts 1 to 22 from two "runs" (two job contexts) on the one process-wide count.
    std::vector<int> paused;
    // The count lives in the fixture's attempts and outlives each job context, so attempts 11 and
    // 22 pause even across separate runs.
    for (int attempt = 1; attempt <= 22; ++attempt) {
        JobContext job = context();
        const std::size_t before = pacer.waits().size();
        // Only attempt 11 ships a known carrier; the others stop at the lookup and add no waits
        // unless they pause.
        const bool ship = attempt == 11;
        shipOnConsignPage(job, tools(),
                          ship ? pairOf(known, knownPurchase) : pairOf(unknown, unknownPurchase));
        const std::vector<long long> waits = pacer.waits();
        // An attempt paused if its first new wait is the 10000 ms one.
        if (waits.size() > before && waits[before] == 10000)
            paused.push_back(attempt);
    }
    EXPECT_EQ(paused, (std::vector<int>{11, 22}));
    // The eleventh one paused before anything else, then shipped.
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{10000, 2000, 1500, 10000}));
    EXPECT_EQ(consign.shipments().size(), 1u);
}

TEST_F(ConsignSimTest, StopDuringABrowserStepPressesAndWritesNothing) {
    const auto [sale, purchase] = addPair("1007", "YT1");
    // The stop is requested just before the job waits for the waybill label, after the page is
    // open but before anything is filled or pressed.
    driver.beforeCall = [this](const std::string& call) {
        if (call.starts_with("waitForText 运单号码"))
            gate.requestStop();
    };
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::JobEnded);
    EXPECT_TRUE(consign.shipments().empty());
    // No page views means the stop came before any check.
    EXPECT_EQ(consign.pageViews("1007"), 0); // no check either
    const std::vector<std::string> calls = driver.calls();
    // The buttons were never listed, so nothing was pressed.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "elementsByTag button"), 0);
    EXPECT_EQ(sales.cell(sale, SalesColumn::Status), "");
    EXPECT_EQ(purchases.cell(purchase, PurchaseColumn::Status), "");
    EXPECT_TRUE(notices.entries().empty());
}

// Shipped by hand after a captcha, or by another tool: not a shipment of ours. The sales row gets
// the waybill the marketplace holds; the purchase row is not marked as used.
TEST_F(ConsignSimTest, AnOrderShippedElsewhereIsRecordedWithThePagesWaybill) {
    consign.markShipped("1008", "SF", "SF0001");
    const auto [sale, purchase] = addPair("1008", "YT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::FoundShipped);
    // A shipped page has no form, so nothing was submitted.
    EXPECT_TRUE(consign.shipments().empty()); // no button was there to press
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "SF0001");
    // The page showed code SF, which the table names 顺丰速运.
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "顺丰速运");
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "已发货");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "查得已在别处发货");
    // The purchase row stays unused because this shipment is not ours.
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
    EXPECT_EQ(job.failures(), 0);
}

TEST_F(ConsignSimTest, AClosedTradeIsRecordedAndNothingIsSubmitted) {
    consign.close("1009");
    const auto [sale, purchase] = addPair("1009", "YT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Closed);
    EXPECT_TRUE(consign.shipments().empty());
    // The first check already saw the closed trade, so no more waits followed.
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500})); // the first check tells
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "");
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "");
    // Both status columns read 交易已关闭, and the waybill and carrier stay empty.
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "交易已关闭");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "交易已关闭");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
}

// The marketplace ends the session right after it took the submission: the checks meet the log-in
// page. The run ends as an ended session, neither row is marked, and nothing says failed.
TEST_F(ConsignSimTest, ASessionEndedRightAfterTheSubmissionEndsTheRunWritingNothing) {
    consign.endSessionAfterSubmission("1010");
    const auto [sale, purchase] = addPair("1010", "YT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::JobEnded);
    // The submission was taken, but the checks met the log-in page.
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"1010", "YTO", "YT1", true}}));
    // The run ends as an expired log-in, and neither row is marked.
    EXPECT_EQ(job.outcome(), JobOutcome::LoginExpired);
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "");
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "");
}

} // namespace
} // namespace dropship::test
