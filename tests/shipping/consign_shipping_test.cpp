#include "consign_fixture.h"

namespace dropship::test {
namespace {

using Layout = sim::ConsignSimState::Layout;
using Shipment = sim::ConsignSimState::Shipment;

TEST(ConsignCheck, MarkersInTheirEncodingsAfterTheFirstByte) {
    const std::string success = utf8ToGbk("物流编号");
    const std::string captcha = "提交验证码后"; // UTF-8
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
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(readConsignCheck(test.answer), test.seen);
    }
}

TEST(ConsignAddress, OrderNumberAppendedUnchanged) {
    EXPECT_EQ(consignPageAddress("https://wuliu.taobao.com", "1593 0&x"),
              "https://wuliu.taobao.com/user/consign.htm?trade_id=1593 0&x");
}

class ConsignLayoutTest : public ConsignSimTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(ConsignLayoutTest, ShipsTheWaybillWithTheCarrierCodeAndWritesBothRows) {
    consign.setDefaultLayout(GetParam());
    const auto [sale, purchase] = addPair("1001", "YT9876543210", "韵达快运");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Shipped);

    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"1001", "YUNDA", "YT9876543210", true}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT9876543210");
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "韵达快运");
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "已匹配发货发功");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "发功");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作成功");
    // The page opened once, slept on, and the first check found the shipment.
    EXPECT_EQ(browser.loadedUrls().front(), endpoints.consign + "/user/consign.htm?trade_id=1001");
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500}));
    // The steps in their order, whatever each found; then exactly one button pressed.
    const std::vector<std::string> calls = driver.calls();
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

TEST_F(ConsignSimTest, FiveFailedChecksWriteTheFailure) {
    consign.refuse("1002");
    const auto [sale, purchase] = addPair("1002", "ZT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Failed);
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500, 1500, 1500, 1500, 1500}));
    // The page after the submission (the fake browser's button submits over HTTP), then five checks.
    EXPECT_EQ(consign.pageViews("1002"), 6);
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"1002", "YTO", "ZT1", false}}));
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "");
    EXPECT_EQ(salesText(sale, SalesColumn::Carrier), "");
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "已匹配发货失败");
    EXPECT_EQ(salesText(sale, SalesColumn::ShippingResult), "失败点右键手动发货");
    EXPECT_EQ(purchaseText(purchase, PurchaseColumn::Status), "已操作失败");
}

TEST_F(ConsignSimTest, CaptchaEndsTheJobWritingNothing) {
    consign.requireCaptcha("1003");
    const auto [sale, purchase] = addPair("1003", "YT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::JobEnded);
    EXPECT_EQ(notices.reminders(),
              (std::vector<std::string>{"出现验证码 请右键选手动过发货过一下验证后 再点批量发货"}));
    EXPECT_EQ(enabledAfterNotices, (std::vector<std::size_t>{0})); // enabled before the reminder
    EXPECT_TRUE(job.stopRequested());
    EXPECT_EQ(job.outcome(), JobOutcome::Captcha);
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 1500}));
    EXPECT_EQ(sales.rowCells(0),
              (std::vector<std::string>{"", "2024-05-01 10:00:00", "1003", "", utf8ToGbk("张三"),
                                        "13800001111", "", "", "", "", "", "", ""}));
    EXPECT_EQ(purchases.cell(purchase, PurchaseColumn::Status), "");
    EXPECT_TRUE(consign.shipments().empty());
}

TEST_F(ConsignSimTest, UnknownCarrierOpensNothingButCounts) {
    const auto [sale, purchase] = addPair("1004", "YT1", "某某快递");
    JobContext job = context();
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
    for (int attempt = 1; attempt <= 22; ++attempt) {
        JobContext job = context();
        const std::size_t before = pacer.waits().size();
        const bool ship = attempt == 11;
        shipOnConsignPage(job, tools(),
                          ship ? pairOf(known, knownPurchase) : pairOf(unknown, unknownPurchase));
        const std::vector<long long> waits = pacer.waits();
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
    driver.beforeCall = [this](const std::string& call) {
        if (call.starts_with("waitForText 运单号码"))
            gate.requestStop();
    };
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::JobEnded);
    EXPECT_TRUE(consign.shipments().empty());
    EXPECT_EQ(consign.pageViews("1007"), 0); // no check either
    const std::vector<std::string> calls = driver.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "elementsByTag button"), 0);
    EXPECT_EQ(sales.cell(sale, SalesColumn::Status), "");
    EXPECT_EQ(purchases.cell(purchase, PurchaseColumn::Status), "");
    EXPECT_TRUE(notices.entries().empty());
}

TEST_F(ConsignSimTest, AnOrderShippedElsewhereIsTakenAsShipped) {
    consign.markShipped("1008", "SF", "SF0001");
    const auto [sale, purchase] = addPair("1008", "YT1");
    JobContext job = context();
    EXPECT_EQ(shipOnConsignPage(job, tools(), pairOf(sale, purchase)), ShipResult::Shipped);
    EXPECT_TRUE(consign.shipments().empty()); // no button was there to press
    EXPECT_EQ(salesText(sale, SalesColumn::Status), "已匹配发货发功");
    EXPECT_EQ(salesText(sale, SalesColumn::WaybillNumber), "YT1"); // the texts used, as the rule says
}

} // namespace
} // namespace dropship::test
