// The purchase fetch against the simulator: Taobao bought orders, then 1688 orders when the box is
// ticked.

#include "jobs/login_check.h"
#include "purchase_sim_fixture.h"
#include "purchases/purchase_fetch.h"
#include "purchases/taobao_purchases.h"
#include "purchases/wholesale_purchases.h"
#include "text/text_ops.h"

#include <atomic>

namespace dropship {
namespace {

using sim::SimBoughtOrder;
using sim::SimWholesaleOrder;

constexpr const char* kBoughtTarget = "/trade/itemlist/asyncBought.htm?action=itemlist/"
                                      "BoughtQueryAction&event_submit_do_query=1&_input_charset=utf8";

SimBoughtOrder shippedOrder(const std::string& id, const std::string& tradeId, const std::string& sellerId) {
    return {id,
            "2016-01-28 12:00:00",
            "商品" + id,
            {{"查看物流", sim::logisticsOperationUrl(tradeId, sellerId)}}};
}

std::vector<SimBoughtOrder> numberedOrders(int count) {
    std::vector<SimBoughtOrder> orders;
    for (int i = 1; i <= count; ++i)
        orders.push_back(shippedOrder(std::to_string(5000 + i), std::to_string(i), "77"));
    return orders;
}

class PurchaseFetch : public test::PurchaseSimTest {
  protected:
    void fetch(JobInputs inputs) {
        JobContext job = context(std::move(inputs));
        fetchPurchaseOrders(endpoints, http, store, job);
        outcome = job.outcome();
    }
    void fetch() { fetch(tabInputs("2016-01-28", "2016-01-28")); }
    std::string trace(const std::string& parameters) const { return endpoints.logisticsTrace + parameters; }

    JobOutcome outcome = JobOutcome::Failed;
};

TEST_F(PurchaseFetch, PostsTheRangeOfTheDateBoxesPageByPage) {
    purchaseState.setBoughtOrders(numberedOrders(1));
    fetch(tabInputs("2016-01-28", "2016-01-29"));

    // Page 1 holds an order, so page 2 is asked for; it holds none.
    const auto posts = requestsTo(sim::kBoughtOrdersPath);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].target, kBoughtTarget);
    EXPECT_EQ(posts[0].host, "buyertrade.sim.localhost");
    // 2016-01-28 00:00:00 and 2016-01-29 23:59:59, in seconds from 1970-01-01 08:00:00, then "000".
    EXPECT_EQ(posts[0].body,
              "buyerNick=&dateBegin=1453910400000&dateEnd=1454083199000&lastStartRow="
              "&logisticsService=&options=0&orderStatus=SEND&pageNum=1&pageSize=100&queryBizType="
              "&queryOrder=desc&rateStatus=&refund=&sellerNick=&auctionTitle=&itemTitle="
              "&prePageNo=2");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[1].target, kBoughtTarget);
    EXPECT_EQ(posts[1].body, replaceAll(posts[0].body, "pageNum=1&", "pageNum=2&"));
}

TEST_F(PurchaseFetch, GoesOnWhilePagesHoldOrdersAndPausesAfterEach) {
    purchaseState.setBoughtOrders(numberedOrders(101));
    // Page 3 holds no order, which ends the pages.
    fetch();

    const auto posts = requestsTo(sim::kBoughtOrdersPath);
    ASSERT_EQ(posts.size(), 3u);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(posts[page - 1].formParam("pageNum"), std::to_string(page));
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{3000, 3000, 3000}));
    ASSERT_EQ(purchases.rowCount(), 101);
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::No), "1");
    EXPECT_EQ(purchaseCell(100, PurchaseColumn::No), "101");
    EXPECT_EQ(purchaseCell(100, PurchaseColumn::OrderNumber), "5101");
    EXPECT_EQ(notices.informations(),
              std::vector<std::string>{"提取单号完毕！新增 101 行，更新 0 行，未变 0 行"});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_EQ(outcome, JobOutcome::Done);
}

TEST_F(PurchaseFetch, WritesEveryCellOfAPurchaseRow) {
    store.set({"_nk_", sim::nickCookieValue(utf8ToGbk("买家小王")) + "x", "." + endpoints.cookieDomain},
              CookieStore::Source::Http);
    // A cookie after it: "_nk_" is read up to the next ";".
    store.set({"zz", "1", "." + endpoints.cookieDomain}, CookieStore::Source::Http);
    purchaseState.setBoughtOrders({{"2016012812000001",
                                    "2016-01-28 12:01:10",
                                    "夏季纯棉T恤 白色 XL",
                                    {{"确认收货", "//x/confirm"},
                                     {"查看物流", "//x/a?trade_id=1&seller_id=1"},
                                     {"查看物流", "//x/b?bizOrderId=9&trade_id=123&seller_id=456"}}}});
    fetch();

    ASSERT_EQ(purchases.rowCount(), 1);
    std::vector<std::string> expected(PurchaseColumn::Count);
    expected[PurchaseColumn::No] = "1";
    expected[PurchaseColumn::OrderTime] = "2016-01-28 12:01:10";
    expected[PurchaseColumn::Source] = "淘宝";
    expected[PurchaseColumn::OrderNumber] = "2016012812000001";
    expected[PurchaseColumn::ItemTitle] = "夏季纯棉T恤 白色 XL";
    // The last "查看物流" operation wins.
    expected[PurchaseColumn::TraceAddress] = trace("/trace/trace_detail.htm?tId=123&userId=456");
    expected[PurchaseColumn::AccountName] = "买家小王x";
    EXPECT_EQ(purchaseRow(0), expected);
}

struct TraceCase {
    const char* operationAddress;
    const char* expectedParameters;
};

class TraceAddress : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceAddress, TakesTheTradeIdAndEverythingAfterTheLastSellerId) {
    EXPECT_EQ(traceAddressFor(GetParam().operationAddress, "https://trace.example"),
              std::string("https://trace.example/trace/trace_detail.htm?") + GetParam().expectedParameters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceAddress,
    ::testing::Values(TraceCase{"//h/p?trade_id=123&seller_id=456", "tId=123&userId=456"},
                      // trade_id last: no "&" closes it
                      TraceCase{"//h/p?seller_id=456&trade_id=123", "tId=&userId=456&trade_id=123"},
                      TraceCase{"//h/p?trade_id=123&seller_id=456&from=list&x=1",
                                "tId=123&userId=456&from=list&x=1"},
                      TraceCase{"//h/p?seller_id=1&trade_id=9&seller_id=2", "tId=9&userId=2"},
                      TraceCase{"//h/p?TRADE_ID=5&seller_id=6", "tId=5&userId=6"}, // trade_id in any case
                      TraceCase{"//h/p?SELLER_ID=6&trade_id=5&", "tId=5&userId="}, // seller_id exactly
                      TraceCase{"", "tId=&userId="}));

TEST_F(PurchaseFetch, AnOrderWithoutATraceOperationGetsTheEmptyTraceAddress) {
    purchaseState.setBoughtOrders(
        {{"1", "t", "title", {{"确认收货", "//x?trade_id=1&seller_id=2"}}}, {"2", "t", "title", {}}});
    fetch();
    ASSERT_EQ(purchases.rowCount(), 2);
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::TraceAddress), trace("/trace/trace_detail.htm?tId=&userId="));
    EXPECT_EQ(purchaseCell(1, PurchaseColumn::TraceAddress), trace("/trace/trace_detail.htm?tId=&userId="));
}

// Mend: every run appended every purchase again, so a schedule every half hour made dozens of
// copies of each of the day's purchases.
TEST_F(PurchaseFetch, RunningTwiceKeepsEveryPurchaseOnce) {
    purchaseState.setBoughtOrders(numberedOrders(2));
    purchaseState.setWholesaleOrders({{"1688000000000001", "2016-01-28 12:00:00"}});
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    const auto first = purchases.snapshot();
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    EXPECT_EQ(purchases.snapshot(), first);
    ASSERT_EQ(purchases.rowCount(), 3);
    EXPECT_EQ(purchaseCell(2, PurchaseColumn::No), "3");
    EXPECT_EQ(notices.informations(),
              (std::vector<std::string>{"提取单号完毕！新增 3 行，更新 0 行，未变 0 行",
                                        "提取单号完毕！新增 0 行，更新 0 行，未变 3 行"}));
}

// What a second fetch may change in a known purchase row: it fills an empty cell and takes a changed
// non-empty text, and never blanks what the details query, shipping or the owner wrote.
TEST_F(PurchaseFetch, ASecondFetchFillsAndRefreshesButNeverBlanks) {
    SimBoughtOrder waiting = shippedOrder("5001", "1", "77");
    waiting.operations.clear(); // not shipped yet: no trace page
    waiting.title.clear();
    purchaseState.setBoughtOrders({waiting, shippedOrder("5002", "2", "77")});
    fetch();
    ASSERT_EQ(purchases.rowCount(), 2);
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::TraceAddress), trace("/trace/trace_detail.htm?tId=&userId="));
    const std::vector<std::pair<int, std::string>> laterCells{{PurchaseColumn::Recipient, "张*"},
                                                              {PurchaseColumn::WaybillNumber, "YT2"},
                                                              {PurchaseColumn::Status, "已操作成功"}};
    for (const auto& [column, text] : laterCells)
        purchases.setCell(1, column, utf8ToGbk(text));

    SimBoughtOrder changedTitle = shippedOrder("5002", "2", "77");
    changedTitle.title = "新标题";
    purchaseState.setBoughtOrders({shippedOrder("5001", "1", "77"), changedTitle});
    fetch();
    ASSERT_EQ(purchases.rowCount(), 2);
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::TraceAddress),
              trace("/trace/trace_detail.htm?tId=1&userId=77"));
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::ItemTitle), "商品5001");
    EXPECT_EQ(purchaseCell(1, PurchaseColumn::ItemTitle), "新标题");
    for (const auto& [column, text] : laterCells)
        EXPECT_EQ(purchaseCell(1, column), text);
    EXPECT_EQ(activityLines(),
              (std::vector<std::string>{
                  "淘宝订单第 1 页：2 个订单", "淘宝订单第 2 页：0 个订单",
                  "淘宝订单：新增 2 行，更新 0 行，未变 0 行", "订单 5001 已更新：商品标题、物流页地址",
                  "订单 5002 已更新：商品标题", "淘宝订单第 1 页：2 个订单", "淘宝订单第 2 页：0 个订单",
                  "淘宝订单：新增 0 行，更新 2 行，未变 0 行"}));
    EXPECT_EQ(notices.informations().back(), "提取单号完毕！新增 0 行，更新 2 行，未变 0 行");
}

// Order numbers of the two sites are told apart by the site: the same digits are two purchases.
TEST_F(PurchaseFetch, TheSameNumberOnBothSitesIsTwoPurchases) {
    purchaseState.setBoughtOrders({shippedOrder("1688000000000001", "1", "77")});
    purchaseState.setWholesaleOrders({{"1688000000000001", "2016-01-28 12:00:00"}});
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    ASSERT_EQ(purchases.rowCount(), 2);
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::Source), "淘宝");
    EXPECT_EQ(purchaseCell(1, PurchaseColumn::Source), "阿里");
}

// Mend: read literally, the pages would go on while an answer holds the letters "id" anywhere, so an
// error page would be asked for every 3 s until the stop button. Mend: the error page then ended
// the pages as a finished fetch ("提取单号完毕！", exit status 0), dropping every page after it.
TEST_F(PurchaseFetch, AnAnswerThatIsNotTheOrdersJsonEndsThePagesAsAFailure) {
    purchaseState.setBoughtOrders(numberedOrders(100));
    purchaseState.setBoughtPageAnswer(
        2, utf8ToGbk("<html><body><div id=\"error\">系统繁忙</div></body></html>"));
    fetch();
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).size(), 2u);
    EXPECT_EQ(purchases.rowCount(), 100);
    EXPECT_EQ(notices.informations(),
              std::vector<std::string>{"提取结束，有失败：新增 100 行，更新 0 行，未变 0 行；失败 1 "
                                       "处，第一处：淘宝订单第 2 页：回答不是订单数据"});
    EXPECT_EQ(outcome, JobOutcome::DoneWithFailures);
}

TEST_F(PurchaseFetch, APageWithoutOrdersEndsThePages) {
    purchaseState.setBoughtOrders(numberedOrders(100)); // page 2: no orders, but "id" in it
    purchaseState.setBoughtPageAnswer(2, "{\"mainOrders\":[],\"extra\":{\"id\":1}}");
    fetch();
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).size(), 2u);
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{3000, 3000}));
}

// Mend: an expired session must not end in the notice of a finished fetch.
TEST_F(PurchaseFetch, ALogInPageOnTheFirstPageIsToldAndNothingElseIsAsked) {
    purchaseState.setBoughtOrders(numberedOrders(3));
    logOut();
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).size(), 1u);
    EXPECT_TRUE(requestsTo(sim::kWholesaleListPath).empty());
    EXPECT_EQ(purchases.rowCount(), 0);
    EXPECT_EQ(
        notices.informations(),
        std::vector<std::string>{"淘宝要求重新登录，没有提取到任何订单。请先在登录页登录，再提取订单。"});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

// Mend: a log-in page on a later page ended the pages as a finished fetch.
TEST_F(PurchaseFetch, ALogInPageOnALaterPageKeepsTheRowsBeforeItAndIsTold) {
    purchaseState.setBoughtOrders(numberedOrders(250));
    purchaseState.setBoughtPageAnswer(
        2, utf8ToGbk("<html><head><title>登录</title></head><body></body></html>"));
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).size(), 2u);
    EXPECT_TRUE(requestsTo(sim::kWholesaleListPath).empty());
    EXPECT_EQ(purchases.rowCount(), 100);
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

// Mend: a failed first page ended the fetch as a finished one, which reads as "no purchases".
TEST_F(PurchaseFetch, AnEmptyFirstAnswerFailsTheFetch) {
    purchaseState.setBoughtPageAnswer(1, std::string());
    fetch();
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).size(), 1u);
    EXPECT_EQ(notices.informations(),
              std::vector<std::string>{
                  "提取失败：没有读到任何订单页。失败 1 处，第一处：淘宝订单第 1 页：回答不是订单数据"});
    EXPECT_EQ(outcome, JobOutcome::Failed);
}

TEST_F(PurchaseFetch, AStopAfterTheFirstPageEndsTheJobSilently) {
    purchaseState.setBoughtOrders(numberedOrders(150));
    pacer.beforeWait = [this](int number) {
        if (number == 1)
            gate.requestStop();
    };
    fetch();
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).size(), 1u);
    EXPECT_EQ(purchases.rowCount(), 100); // the rows of the first page stay
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_TRUE(noticesBeforeStartEnabled.empty());
    EXPECT_EQ(outcome, JobOutcome::Stopped);
}

// --- 1688 ---

std::vector<SimWholesaleOrder> wholesaleOrders(int count) {
    std::vector<SimWholesaleOrder> orders;
    for (int i = 1; i <= count; ++i)
        orders.push_back(
            {std::to_string(1688000000000000 + i), "2016-01-28 1" + std::to_string(i % 10) + ":00:00"});
    return orders;
}

std::string listTarget(int page, const std::string& start, const std::string& end) {
    return "/order/buyer_order_list_for_tb.htm?page=" + std::to_string(page) +
           "&quickDateSearchHit=&source=tmbuyer&myseller_version=&orderIdSearch=&productName=&sellerLoginId="
           "&tradeStatus=waitbuyerreceive&startDate=" +
           start + "&endDate=" + end;
}

TEST_F(PurchaseFetch, UntickedBoxAsksTheWholesaleSiteNothing) {
    purchaseState.setWholesaleOrders(wholesaleOrders(5));
    fetch(tabInputs("2016-01-28", "2016-01-28", false));
    EXPECT_TRUE(requestsTo(sim::kWholesaleListPath).empty());
    for (const sim::Request& request : server.requests())
        EXPECT_NE(request.host, wholesaleHostName()) << request.target;
}

TEST_F(PurchaseFetch, TickedBoxReadsThePageCountThenEveryPage) {
    purchaseState.setWholesaleOrders(wholesaleOrders(15), 5); // the pager says 3
    fetch(tabInputs("2016-01-28", "2016-01-30", true));

    const auto pages = requestsTo(sim::kWholesaleListPath);
    std::vector<std::string> targets;
    for (const sim::Request& request : pages)
        targets.push_back(request.target);
    // Page 1 for the count, then pages 1 to 3; the date texts as the boxes hold them.
    EXPECT_EQ(targets, (std::vector<std::string>{listTarget(1, "2016-01-28", "2016-01-30"),
                                                 listTarget(1, "2016-01-28", "2016-01-30"),
                                                 listTarget(2, "2016-01-28", "2016-01-30"),
                                                 listTarget(3, "2016-01-28", "2016-01-30")}));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].host, "wholesale.sim1688.localhost");
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{3000, 500, 500, 500}));
    ASSERT_EQ(purchases.rowCount(), 15);
    std::vector<std::string> expected(PurchaseColumn::Count);
    expected[PurchaseColumn::No] = "15";
    expected[PurchaseColumn::OrderTime] = "2016-01-28 15:00:00";
    expected[PurchaseColumn::Source] = "阿里";
    expected[PurchaseColumn::OrderNumber] = "1688000000000015";
    expected[PurchaseColumn::AccountName] = "seller";
    EXPECT_EQ(purchaseRow(14), expected);
    EXPECT_EQ(notices.informations(),
              std::vector<std::string>{"提取单号完毕！新增 15 行，更新 0 行，未变 0 行"});
}

TEST_F(PurchaseFetch, TheDateBoxesAreReadAgainForEveryListRequest) {
    purchaseState.setWholesaleOrders(wholesaleOrders(10), 5);
    JobInputs inputs = tabInputs("2016-01-28", "2016-01-28", true);
    // The user edits the boxes after the first list request.
    std::atomic<int> reads = 0;
    inputs.currentDateTexts = [&reads] {
        return ++reads == 1 ? std::pair<std::string, std::string>("2016-01-28", "2016-01-28")
                            : std::pair<std::string, std::string>("2016-02-01", "2016/02/03 10:00");
    };
    fetch(std::move(inputs));
    std::vector<std::string> targets;
    for (const sim::Request& request : requestsTo(sim::kWholesaleListPath))
        targets.push_back(request.target);
    EXPECT_EQ(targets, (std::vector<std::string>{listTarget(1, "2016-01-28", "2016-01-28"),
                                                 listTarget(1, "2016-02-01", "2016/02/03%2010:00"),
                                                 listTarget(2, "2016-02-01", "2016/02/03%2010:00")}));
    // The Taobao range was taken once, at the start.
    EXPECT_EQ(requestsTo(sim::kBoughtOrdersPath).at(0).formParam("dateEnd"), "1453996799000");
}

TEST_F(PurchaseFetch, APageOfFiveOrdersAppendsFiveRowsOfTheSameAccount) {
    purchaseState.setBoughtOrders(numberedOrders(1));
    purchaseState.setWholesaleOrders(wholesaleOrders(5), 5);
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    ASSERT_EQ(purchases.rowCount(), 6);
    for (int row = 1; row < 6; ++row) {
        EXPECT_EQ(purchaseCell(row, PurchaseColumn::Source), "阿里");
        EXPECT_EQ(purchaseCell(row, PurchaseColumn::AccountName), "seller");
        EXPECT_EQ(purchaseCell(row, PurchaseColumn::No), std::to_string(row + 1));
    }
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::AccountName), "seller");
}

// The wholesale site keeps its session on its own cookie domain: without it, its log-in page must
// not end in the notice of a finished fetch.
TEST_F(PurchaseFetch, AWholesaleLogInPageIsToldAfterTheTaobaoPurchases) {
    purchaseState.setBoughtOrders(numberedOrders(2));
    purchaseState.setWholesaleOrders(wholesaleOrders(5));
    for (const Cookie& cookie : store.all()) {
        if (cookie.domain != "." + endpoints.cookieDomain) {
            ASSERT_TRUE(store.remove(cookie.name, cookie.domain, cookie.path, CookieStore::Source::Http));
        }
    }
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    EXPECT_EQ(requestsTo(sim::kWholesaleListPath).size(), 1u);
    EXPECT_EQ(purchases.rowCount(), 2);
    EXPECT_EQ(
        notices.informations(),
        std::vector<std::string>{
            "淘宝订单提取完毕（新增 2 行，更新 0 行，未变 0 行），但1688要求重新登录，没有提取到阿里订单。"
            "请先在登录页登录，再提取订单。"});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

// Mend: a log-in page on a later 1688 page had no orders and the pages went on, each the log-in
// page, ending in "提取单号完毕！". The session now ends the pages there, told, with the rows before.
TEST_F(PurchaseFetch, ASessionEndingBetweenWholesalePagesKeepsTheRowsBeforeAndIsTold) {
    purchaseState.setWholesaleOrders(wholesaleOrders(15), 5); // three pages
    pacer.beforeWait = [this](int number) {
        if (number == 2) // after wholesale page 1
            logOut();
    };
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    std::vector<std::string> targets;
    for (const sim::Request& request : requestsTo(sim::kWholesaleListPath))
        targets.push_back(request.target);
    EXPECT_EQ(targets, std::vector<std::string>{listTarget(2, "2016-01-28", "2016-01-28")});
    ASSERT_EQ(purchases.rowCount(), 5);
    EXPECT_EQ(purchaseCell(4, PurchaseColumn::OrderNumber), "1688000000000005");
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

// A list page of the signed-in site may offer a log-in link of its own; with its pager it is a
// list page. Without a pager, a mention of the log-in makes it the log-in page.
struct LoginAnswerCase {
    const char* pageUtf8;
    bool loginPage;
};

class WholesaleLoginAnswer : public ::testing::TestWithParam<LoginAnswerCase> {};

TEST_P(WholesaleLoginAnswer, NeedsNoPagerAndAMentionOfTheLogIn) {
    EXPECT_EQ(isWholesaleLoginAnswer(utf8ToGbk(GetParam().pageUtf8)), GetParam().loginPage);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholesaleLoginAnswer,
                         ::testing::Values(LoginAnswerCase{"<title>登录</title><input type=\"password\">",
                                                           true},
                                           LoginAnswerCase{"<a href=\"https://login.1688.com/\">x</a>", true},
                                           LoginAnswerCase{"<a>登录</a>共<em \"value\">3</em>页", false},
                                           LoginAnswerCase{"<html><body>系统繁忙</body></html>", false},
                                           LoginAnswerCase{"", false}));

struct ListCase {
    const char* name;
    const char* pageUtf8; // the answer to every list request
    int expectedRequests;
    std::vector<std::string> expectedNumbers;
};

class WholesaleList : public test::PurchaseSimTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(WholesaleList, ReadsOrdersByThePatterns) {
    for (int page = 1; page <= 3; ++page)
        purchaseState.setWholesalePageAnswer(page, utf8ToGbk(GetParam().pageUtf8));
    JobContext job = context(tabInputs("2016-01-28", "2016-01-28", true));
    fetchPurchaseOrders(endpoints, http, store, job);
    EXPECT_EQ(static_cast<int>(requestsTo(sim::kWholesaleListPath).size()), GetParam().expectedRequests);
    std::vector<std::string> numbers;
    for (int row = 0; row < purchases.rowCount(); ++row)
        numbers.push_back(purchases.cell(row, PurchaseColumn::OrderNumber));
    EXPECT_EQ(numbers, GetParam().expectedNumbers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholesaleList,
    ::testing::Values(
        ListCase{"NoPager", "<span>下单时间：1</span>订单号：1111222233334444", 1, {}},
        ListCase{
            "CountZero", "<em \"value\">0</em>页<span>下单时间：1</span>订单号：1111222233334444", 1, {}},
        // The first pager text counts.
        ListCase{
            "FirstCountWins",
            "<em \"value\">2</em>页<em \"value\">5</em>页<span>下单时间：1</span>订单号：1111222233334444",
            3,
            {"1111222233334444"}}, // the same order on both pages is one row
        // A longer number is cut to 16 digits; a shorter one pairs its time with the next number.
        ListCase{"NumberLengths",
                 "<em \"value\">1</em>页<span>下单时间：A</span>订单号：11112222333344445555"
                 "<span>下单时间：B</span>订单号：123<span>下单时间：C</span>订单号：9999888877776666",
                 2,
                 {"1111222233334444", "9999888877776666"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountCase {
    const char* pageUtf8;
    int expected;
};

class WholesalePageCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(WholesalePageCount, ReadsTheFirstPagerText) {
    EXPECT_EQ(wholesalePageCount(utf8ToGbk(GetParam().pageUtf8)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholesalePageCount,
                         ::testing::Values(CountCase{"共<em data-name=\"value\">3</em>页", 3},
                                           CountCase{"<em \"value\">0012</em>页<em \"value\">5</em>页", 12},
                                           CountCase{"<em \"value\"></em>页", 0}, CountCase{"3页", 0},
                                           CountCase{"<em \"value\">99999999999999999999</em>页",
                                                     2147483646}));

TEST_F(PurchaseFetch, AStopDuringTheWholesalePagesEndsTheJobSilently) {
    purchaseState.setWholesaleOrders(wholesaleOrders(15), 5);
    pacer.beforeWait = [this](int number) {
        if (number == 3) // after wholesale page 2
            gate.requestStop();
    };
    fetch(tabInputs("2016-01-28", "2016-01-28", true));
    EXPECT_EQ(requestsTo(sim::kWholesaleListPath).size(), 3u);
    EXPECT_EQ(purchases.rowCount(), 10);
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_EQ(outcome, JobOutcome::Stopped);
}

} // namespace
} // namespace dropship
