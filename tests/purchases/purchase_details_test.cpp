// The purchase detail query against the simulator's trace and 1688 detail pages.

#include "jobs/login_check.h"
#include "purchase_sim_fixture.h"
#include "purchases/purchase_details.h"
#include "purchases/taobao_purchases.h"

namespace dropship {
namespace {

using sim::SimTracePage;
using sim::SimWholesaleDetail;

// A purchase row as the fetch leaves it, with whatever an earlier run filled (UTF-8).
struct Purchase {
    std::string source;
    std::string orderNumber;
    std::string recipient = {};
    std::string mobile = {};
    std::string address = {};
    std::string waybill = {};
    std::string carrier = {};
    std::string status = {};
};

SimTracePage shippedTrace(std::string name, std::string waybill) {
    return {.address = "浙江省 杭州市 文三路1号",
            .postcode = "310000",
            .name = std::move(name),
            .mobile = "138****1111",
            .mailNo = std::move(waybill),
            .cpName = "圆通速递"};
}

SimWholesaleDetail wholesaleDetail(std::string name, std::string mobile, std::string phone) {
    return {.name = std::move(name),
            .address = "江苏省 南京市 中山路2号",
            .mobile = std::move(mobile),
            .phone = std::move(phone),
            .billNo = "3101234567890",
            .carrier = "韵达快递"};
}

class PurchaseDetailsQuery : public test::PurchaseSimTest {
  protected:
    // Appends the row; a Taobao row gets the trace address of its order number as trade id.
    RowId addRow(const Purchase& p) {
        const RowId row = purchases.appendRow().id;
        const std::pair<int, const std::string*> cells[] = {
            {PurchaseColumn::Source, &p.source},       {PurchaseColumn::OrderNumber, &p.orderNumber},
            {PurchaseColumn::Recipient, &p.recipient}, {PurchaseColumn::Mobile, &p.mobile},
            {PurchaseColumn::Address, &p.address},     {PurchaseColumn::WaybillNumber, &p.waybill},
            {PurchaseColumn::Carrier, &p.carrier},     {PurchaseColumn::Status, &p.status}};
        for (const auto& [column, text] : cells)
            purchases.setCell(row, column, utf8ToGbk(*text));
        if (p.source == "淘宝")
            purchases.setCell(row, PurchaseColumn::TraceAddress, traceUrl(p.orderNumber));
        return row;
    }
    std::string traceUrl(const std::string& tradeId) const {
        return endpoints.logisticsTrace + "/trace/trace_detail.htm?tId=" + tradeId + "&userId=77";
    }
    // Recipient, mobile, address, waybill, carrier and status of a row, UTF-8.
    std::vector<std::string> details(int row) const {
        return {
            purchaseCell(row, PurchaseColumn::Recipient), purchaseCell(row, PurchaseColumn::Mobile),
            purchaseCell(row, PurchaseColumn::Address),   purchaseCell(row, PurchaseColumn::WaybillNumber),
            purchaseCell(row, PurchaseColumn::Carrier),   purchaseCell(row, PurchaseColumn::Status)};
    }
    void query() {
        JobContext job = context();
        queryPurchaseDetails(endpoints, http, job);
        outcome = job.outcome();
    }
    JobOutcome outcome = JobOutcome::Failed;
    std::string unifyTarget(const std::string& order) const {
        return "/order/unify_buyer_detail.htm?orderId=" + order;
    }
    std::string newStepTarget(const std::string& order) const {
        return "/order/new_step_order_detail.htm?orderId=" + order;
    }
    std::string traceTarget(const std::string& tradeId) const {
        return "/trace/trace_detail.htm?tId=" + tradeId + "&userId=77";
    }
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const sim::Request& request : server.requests())
            out.push_back(request.host + request.target);
        return out;
    }
    std::string traceHost(const std::string& target) const { return "trace.sim.localhost" + target; }
    std::string wholesaleHost(const std::string& target) const { return wholesaleHostName() + target; }
};

TEST_F(PurchaseDetailsQuery, AsksForEveryRowThatLacksACellOfItsSource) {
    addRow({"淘宝", "1", "张*", "138****1111", "地址", "YT1", "圆通速递"}); // complete: not asked
    addRow({"淘宝", "2", "旧名", "旧手机", "旧地址", "YT2", ""});           // only the carrier missing
    addRow({"", "3"});                                                      // no source: skipped
    addRow({"其他", "4"});                                                  // another source: skipped
    addRow({"阿里", "1688000000000005", "", "", "", "", "", "已操作成功"});
    purchaseState.setTracePage("2", shippedTrace("李*", "YT9"));
    purchaseState.setWholesaleDetail("1688000000000005", wholesaleDetail("王*", "86-139****2222", "0571-1"));
    query();

    EXPECT_EQ(targets(), (std::vector<std::string>{traceHost(traceTarget("2")),
                                                   wholesaleHost(unifyTarget("1688000000000005"))}));
    EXPECT_EQ(details(0), (std::vector<std::string>{"张*", "138****1111", "地址", "YT1", "圆通速递", ""}));
    // The recipient cells are rewritten from the page, not only the missing carrier. The supplier
    // changed the waybill number: told, and flagged where the status was cleared before.
    EXPECT_EQ(details(1), (std::vector<std::string>{"李*", "138****1111", "浙江省 杭州市 文三路1号", "YT9",
                                                    "圆通速递", "快递单号已变更"}));
    EXPECT_EQ(details(2), (std::vector<std::string>{"", "", "", "", "", ""}));
    // "86-" goes; the status mark of the row is cleared.
    EXPECT_EQ(details(4), (std::vector<std::string>{"王*", "139****2222", "江苏省 南京市 中山路2号",
                                                    "3101234567890", "韵达快递", ""}));
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{600, 600}));
    EXPECT_EQ(notices.informations(), std::vector<std::string>{"查询完毕！填写 2 行"});
    EXPECT_EQ(outcome, JobOutcome::Done);
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
}

// A sale may have been paired, or shipped, with the old number: the row says so in front of the mark
// it had, and the activity log names both numbers. A waybill filled for the first time is no change.
TEST_F(PurchaseDetailsQuery, AChangedWaybillIsToldAndFlagged) {
    addRow({"淘宝", "2", "李*", "138****1111", "地址", "YT2", "", "已操作成功"});
    addRow({"淘宝", "3", "李*", "138****1111", "地址", "", "", "已操作"});
    purchaseState.setTracePage("2", shippedTrace("李*", "YT9"));
    purchaseState.setTracePage("3", shippedTrace("李*", "YT3"));
    query();
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::WaybillNumber), "YT9");
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::Status), "快递单号已变更；已操作成功");
    EXPECT_EQ(purchaseCell(1, PurchaseColumn::Status), "");
    EXPECT_EQ(
        activityLines(),
        (std::vector<std::string>{"订单 2 的快递单号已变更：原为 YT2，现为 YT9；状态列已标记“快递单号已变更”",
                                  "订单 2：已填写详情", "订单 3：已填写详情"}));
}

TEST_F(PurchaseDetailsQuery, AWrongOrderKindLeadsToTheNewStepPageWhoseDataAloneCount) {
    SimWholesaleDetail detail = wholesaleDetail("孙*", "", "86-025-66668888"); // no mobile: the phone
    detail.spans = false;
    detail.newStep = true;
    purchaseState.setWholesaleDetail("1688000000000006", detail);
    addRow({"阿里", "1688000000000006"});
    query();
    EXPECT_EQ(targets(), (std::vector<std::string>{wholesaleHost(unifyTarget("1688000000000006")),
                                                   wholesaleHost(newStepTarget("1688000000000006"))}));
    EXPECT_EQ(details(0), (std::vector<std::string>{"孙*", "025-66668888", "江苏省 南京市 中山路2号",
                                                    "3101234567890", "韵达快递", ""}));
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{600}));
}

TEST_F(PurchaseDetailsQuery, TheFiftiethTraceRequestOfARunWaitsTenSecondsTheFiftyFirstDoesNot) {
    for (int i = 1; i <= 51; ++i) {
        addRow({"淘宝", std::to_string(i)});
        purchaseState.setTracePage(std::to_string(i), shippedTrace("张*", "YT" + std::to_string(i)));
    }
    std::size_t requestsBeforeLongPause = 0;
    pacer.beforeWait = [&](int) {
        if (pacer.waits().back() == 10000)
            requestsBeforeLongPause = server.requests().size();
    };
    query();
    std::vector<long long> expected(49, 600);
    expected.push_back(10000); // before the 50th request
    expected.push_back(600);
    expected.push_back(600); // the 51st: no pause before it
    EXPECT_EQ(pacer.waits(), expected);
    EXPECT_EQ(requestsBeforeLongPause, 49u);
    EXPECT_EQ(purchaseCell(50, PurchaseColumn::WaybillNumber), "YT51");
}

TEST_F(PurchaseDetailsQuery, WholesaleRequestsDoNotCountTowardsTheLongPause) {
    for (int i = 1; i <= 70; ++i) {
        const bool taobao = i % 7 < 4; // 40 Taobao rows, 30 1688 rows, interleaved
        addRow({taobao ? "淘宝" : "阿里", std::to_string(i)});
    }
    query();
    const auto waits = pacer.waits();
    EXPECT_EQ(waits.size(), 70u);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 10000), 0);
}

TEST_F(PurchaseDetailsQuery, VisitsRowsAppendedWhileItRuns) {
    addRow({"淘宝", "1"});
    purchaseState.setTracePage("1", shippedTrace("张*", "YT1"));
    purchaseState.setTracePage("2", shippedTrace("王*", "YT2"));
    pacer.beforeWait = [this](int number) {
        if (number == 1)
            addRow({"淘宝", "2"});
    };
    query();
    EXPECT_EQ(targets(),
              (std::vector<std::string>{traceHost(traceTarget("1")), traceHost(traceTarget("2"))}));
    EXPECT_EQ(purchaseCell(1, PurchaseColumn::WaybillNumber), "YT2");
}

TEST_F(PurchaseDetailsQuery, AStopDuringARequestWritesNothingMore) {
    addRow({"淘宝", "1"});
    addRow({"淘宝", "2"});
    purchaseState.setTracePage("1", shippedTrace("张*", "YT1"));
    purchaseState.setTracePage("2", shippedTrace("王*", "YT2"));
    server.route("GET", sim::kTracePath, [this](const sim::Request& request) {
        sim::Response response = sim::htmlPage(*purchaseState.tracePage(request.queryParam("tId")));
        if (request.queryParam("tId") == "2")
            response.delay = std::chrono::seconds(20);
        return response;
    });
    stopDuringRequest(2, [this] { query(); });
    EXPECT_EQ(purchaseCell(0, PurchaseColumn::WaybillNumber), "YT1");
    EXPECT_EQ(details(1), (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_TRUE(noticesBeforeStartEnabled.empty());
}

// Mend: what a failed request, a log-in page or the time-out text brings must not erase what an
// earlier run filled; such a row stays as it was and is visited again by the next run.
TEST_F(PurchaseDetailsQuery, AnAnswerWithoutTheDetailsLeavesTheRowAsItWas) {
    const Purchase filled{"淘宝", "1", "张*", "138****1111", "浙江省", "", "", "已操作成功"};
    addRow(filled);                              // unknown trade: the site's error page
    addRow({"淘宝", "2", "李*", "139", "地址"}); // the time-out text
    addRow({"淘宝", "3", "赵*", "137", "地址"}); // a failed request: empty bytes
    addRow({"阿里", "1688000000000001", "王*", "136", "地址"});
    SimTracePage timedOut;
    timedOut.rawAnswer = utf8ToGbk("超时返回，指定网站不能访问，或者你的网络出现问题。");
    purchaseState.setTracePage("2", timedOut);
    SimTracePage failed;
    failed.rawAnswer = std::string();
    purchaseState.setTracePage("3", failed);
    const auto unchanged = [this] {
        EXPECT_EQ(details(0),
                  (std::vector<std::string>{"张*", "138****1111", "浙江省", "", "", "已操作成功"}));
        EXPECT_EQ(details(1), (std::vector<std::string>{"李*", "139", "地址", "", "", ""}));
        EXPECT_EQ(details(2), (std::vector<std::string>{"赵*", "137", "地址", "", "", ""}));
        EXPECT_EQ(details(3), (std::vector<std::string>{"王*", "136", "地址", "", "", ""}));
    };
    query();
    unchanged();
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{600, 600, 600, 600}));
    // Four rows asked for and none answered: the run did not do what it was for, and says so.
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_EQ(
        notices.informations(),
        std::vector<std::string>{
            "查询失败：没有填写任何行。填写 0 行，失败 4 行。第一个失败：订单 1：页面中没有详情，未改动"});
}

// A purchase whose bought-orders page showed no "查看物流" has a trace address without a trade id:
// its supplier has not shipped, so there is no page to ask and nothing failed. Before, the query
// asked for the empty trace page and counted the row as failed on every run.
TEST_F(PurchaseDetailsQuery, APurchaseWithoutATraceLinkWaitsWithoutARequestOrAFailure) {
    const RowId waiting = addRow({"淘宝", "1"});
    purchases.setCell(waiting, PurchaseColumn::TraceAddress,
                      endpoints.logisticsTrace + "/trace/trace_detail.htm?tId=&userId=");
    addRow({"淘宝", "2"});
    purchaseState.setTracePage("2", shippedTrace("李*", "YT9"));
    query();
    EXPECT_EQ(targets(), (std::vector<std::string>{traceHost(traceTarget("2"))}));
    EXPECT_EQ(details(0), (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_EQ(outcome, JobOutcome::Done);
}

TEST(TraceAddress, NamesATradeOnlyWithATradeId) {
    EXPECT_TRUE(traceAddressNamesATrade("http://t/trace/trace_detail.htm?tId=12&userId=3"));
    EXPECT_FALSE(traceAddressNamesATrade("http://t/trace/trace_detail.htm?tId=&userId="));
    EXPECT_FALSE(traceAddressNamesATrade("http://t/trace/trace_detail.htm?tId="));
    EXPECT_FALSE(traceAddressNamesATrade(""));
    EXPECT_TRUE(traceAddressNamesATrade("http://t/other.htm?id=1")); // asked for as it is
}

// Mend: with the session gone every row was asked for, each answered by the log-in page, and the
// query ended in "查询完毕！". The first log-in page now ends it, told, with the rows as they were.
class PurchaseDetailsLoginPage : public PurchaseDetailsQuery,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(PurchaseDetailsLoginPage, EndsTheQueryAndIsTold) {
    const std::string firstSource = GetParam();
    addRow({firstSource, firstSource == "淘宝" ? "1" : "1688000000000001", "张*", "138", "地址"});
    addRow({"淘宝", "2"});
    purchaseState.setTracePage("1", shippedTrace("李*", "YT9"));
    purchaseState.setTracePage("2", shippedTrace("李*", "YT9"));
    purchaseState.setWholesaleDetail("1688000000000001", wholesaleDetail("王*", "139", "0571-1"));
    logOut();
    query();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(details(0), (std::vector<std::string>{"张*", "138", "地址", "", "", ""}));
    EXPECT_EQ(details(1), (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_TRUE(pacer.waits().empty());
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

INSTANTIATE_TEST_SUITE_P(FirstRowSource, PurchaseDetailsLoginPage, ::testing::Values("淘宝", "阿里"),
                         [](const auto& info) {
                             return std::string(info.param == std::string("淘宝") ? "Taobao" : "Wholesale");
                         });

// The session ends after the first row's 1688 detail page: the next page, of either site, is the
// log-in page, which ends the query with the first row filled and the second as it was.
class PurchaseDetailsSessionEndsBetweenRows : public PurchaseDetailsQuery,
                                              public ::testing::WithParamInterface<const char*> {};

TEST_P(PurchaseDetailsSessionEndsBetweenRows, KeepsTheRowsAfterAndIsTold) {
    const std::string secondSource = GetParam();
    const std::string secondNumber = secondSource == "淘宝" ? "2" : "1688000000000002";
    addRow({"阿里", "1688000000000001"});
    addRow({secondSource, secondNumber, "李*", "139", "地址"});
    addRow({"阿里", "1688000000000003"});
    purchaseState.setWholesaleDetail("1688000000000001", wholesaleDetail("王*", "13600006666", ""));
    purchaseState.setTracePage("2", shippedTrace("李*", "YT9"));
    for (const char* number : {"1688000000000002", "1688000000000003"})
        purchaseState.setWholesaleDetail(number, wholesaleDetail("赵*", "13700007777", ""));
    pacer.beforeWait = [this](int number) {
        if (number == 1) // the pause after the first row
            logOut();
    };
    query();
    EXPECT_EQ(server.requests().size(), 1u); // the second row's page; none for the third
    EXPECT_EQ(details(0), (std::vector<std::string>{"王*", "13600006666", "江苏省 南京市 中山路2号",
                                                    "3101234567890", "韵达快递", ""}));
    EXPECT_EQ(details(1), (std::vector<std::string>{"李*", "139", "地址", "", "", ""}));
    EXPECT_EQ(details(2), (std::vector<std::string>{"", "", "", "", "", ""}));
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

INSTANTIATE_TEST_SUITE_P(SecondRowSource, PurchaseDetailsSessionEndsBetweenRows,
                         ::testing::Values("淘宝", "阿里"), [](const auto& info) {
                             return std::string(info.param == std::string("淘宝") ? "Taobao" : "Wholesale");
                         });

TEST_F(PurchaseDetailsQuery, APageLackingABlockWritesWhatItHasAndKeepsFilledCells) {
    addRow({"淘宝", "1", "张*", "138****1111", "浙江省 杭州市 文三路1号"}); // waybill not yet known
    addRow({"淘宝", "2"});                                                  // not collected yet
    SimTracePage withoutAddress = shippedTrace("", "YT1");
    withoutAddress.hasAddress = false;
    purchaseState.setTracePage("1", withoutAddress);
    purchaseState.setTracePage("2", shippedTrace("王*", ""));
    query();
    EXPECT_EQ(details(0), (std::vector<std::string>{"张*", "138****1111", "浙江省 杭州市 文三路1号", "YT1",
                                                    "圆通速递", ""}));
    EXPECT_EQ(details(1),
              (std::vector<std::string>{"王*", "138****1111", "浙江省 杭州市 文三路1号", "", "", ""}));
}

// --- the page readers on their own ---

struct TraceCase {
    const char* name;
    const char* pageUtf8;
    std::vector<std::string> expected; // recipient, mobile, address, waybill, carrier
    bool found;
};

class TracePageReader : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TracePageReader, ReadsTheAddressBlockAndTheWaybillScript) {
    const PurchaseDetails d = readTracePage(utf8ToGbk(GetParam().pageUtf8));
    EXPECT_EQ((std::vector<std::string>{gbkToUtf8(d.recipient), gbkToUtf8(d.mobile), gbkToUtf8(d.address),
                                        gbkToUtf8(d.waybillNumber), gbkToUtf8(d.carrier)}),
              GetParam().expected);
    EXPECT_EQ(d.found, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TracePageReader,
    ::testing::Values(
        TraceCase{
            "Both",
            "<dt>收货地址：</dt><dd class=\"address\">\n  北京市 朝阳区<span class=\"em\">100000</span>\n"
            "<span class=\"em\">赵*</span> <span class=\"em\">137****3333</span></dd>"
            "<script>var mailNo = \"75001\";\nvar x = 1;\n var cpName = \"中通快递\";</script>",
            {"赵*", "137****3333", "北京市 朝阳区", "75001", "中通快递"},
            true},
        // The greedy gap takes the last cpName.
        TraceCase{"LastCarrier",
                  "var mailNo = \"1\";\n var cpName = \"A\";\n var cpName = \"B\";",
                  {"", "", "", "1", "B"},
                  true},
        TraceCase{
            "CarrierWithoutBlank", "var mailNo = \"1\";\nvar cpName = \"A\";", {"", "", "", "", ""}, false},
        TraceCase{"Nothing", "<html>登录</html>", {"", "", "", "", ""}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DetailCase {
    const char* name;
    const char* pageUtf8;
    std::vector<std::string> expected; // recipient, mobile, address, waybill, carrier
};

class WholesalePageReader : public ::testing::TestWithParam<DetailCase> {};

TEST_P(WholesalePageReader, ReadsTheReceiverBlockBillAndCarrier) {
    const PurchaseDetails d = readWholesaleDetailPage(utf8ToGbk(GetParam().pageUtf8));
    EXPECT_EQ((std::vector<std::string>{gbkToUtf8(d.recipient), gbkToUtf8(d.mobile), gbkToUtf8(d.address),
                                        gbkToUtf8(d.waybillNumber), gbkToUtf8(d.carrier)}),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholesalePageReader,
    ::testing::Values(
        DetailCase{"Spans",
                   "<li>收货人：<span>李*</span></li>\n<li>收货地址：<span>南京市86-1号</span></li> "
                   "<li>手机：<span>86-139****2222</span></li><li>电话：<span>0571-1</span></li>"
                   "<a billNO=\"YD1\">x</a>请咨询&nbsp;韵达快递&nbsp;",
                   {"李*", "139****2222", "南京市1号", "YD1", "韵达快递"}},
        DetailCase{"PlainAndPhone",
                   "<li>收货人：李*</li><li>收货地址：南京市</li><li>手机：</li><li>电话：86-025-6666</li>",
                   {"李*", "025-6666", "南京市", "", ""}},
        DetailCase{
            "NoReceiver", "billNO=\"SF1\" 请咨询&nbsp;顺丰速运&nbsp;", {"", "", "", "SF1", "顺丰速运"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dropship
