// The sales fetch against the simulator: apply, polls, download and the rows they give.

#include "jobs/login_check.h"
#include "sales/address_query.h"
#include "sales/sales_report_fetch.h"
#include "sales_sim_fixture.h"

namespace dropship {
namespace {

using sim::SalesSimState;
using ApplyAnswer = SalesSimState::ApplyAnswer;
using Kind = test::RecordingNotices::Entry::Kind;

// The apply is a POST. Its form body is checked on its own in the first test, so the recorded
// request line keeps only the method, the path and an empty query.
const std::string kApply = "POST /trade/itemlist/list_export_order.htm?";
// Every poll reloads this same page, so the number of these lines in requestLines() is the number
// of polls sent.
const std::string kPoll = "GET /trade/itemlist/list_export_order.htm";
// The first link of the export list, "&amp;" entities as the page writes them.
const std::string kDownload = "GET /trade/itemlist/export_order_download.htm?id=1001&amp;sign=5f3a";

// Three simulator rows for one report. The second has a phone number and no mobile, so its Mobile
// cell must come from the phone field. The first and third have a mobile and no phone.
std::vector<sim::SalesReportRow> threeOrders() {
    return {{"1593000000000001", "", "张三", "浙江省 杭州市 文三路1号", "", "13800001111",
             "2016-01-28 09:05:07", "T恤 白色"},
            {"1593000000000002", "周末送", "李四", "江苏省 南京市 中山路2号", "025-66668888", "",
             "2016-01-28 10:15:00", "帆布鞋"},
            {"1593000000000003", "", "王五", "广东省 深圳市 深南大道3号", "", "13900002222",
             "2016-01-28 11:20:30", "保温杯"}};
}

// Wraps the simulator fixture. fetch() runs one whole sales fetch job and keeps its outcome, so
// tests can check Failed, LoginExpired or DoneWithFailures after it returns.
class SalesReportFetch : public test::SalesSimTest {
  protected:
    void fetch() {
        JobContext job = context({"2016-01-01 00:00:00", "2016-01-28 09:05:07", false});
        fetchSalesReport(endpoints, http, job);
        outcome = job.outcome();
    }
    // Stays Done for a test that never calls fetch().
    JobOutcome outcome = JobOutcome::Done;
};

TEST_F(SalesReportFetch, ReportReadyAfterThreePollsIsAppendedAfterTheRowsThere) {
    // Two rows are already in the list, so the three fetched orders land at indexes 2 to 4 and are
    // numbered 3 to 5 from the row count.
    sales.appendRow();
    sales.appendRow();
    state.setReportRows(threeOrders());
    // The report is not ready on two polls and ready on the third, which gives three poll lines
    // between the apply and the download.
    state.setPollsBeforeReady(2);
    fetch();

    const std::vector<std::string> expected{kApply, kPoll, kPoll, kPoll, kDownload};
    EXPECT_EQ(requestLines(), expected);
    const std::string form =
        "auctionType=0&close=0&pageNum=1&pageSize=15&queryMore=true&rxAuditFlag=0&rxHasSendFlag=0&rxOldFlag=0"
        "&rxSendFlag=0&rxSuccessflag=0&showQueryTag=true&tradeTag=0&useCheckcode=false&useOrderInfo=false"
        "&errorCheckcode=false&action=itemlist%2FExportOrderAction&prePageNo=1&buyerNick=&dateBegin="
        "1451577600000"
        "&dateEnd=1453943107000&logisticsService=&orderStatus=PAID&queryOrder=desc&rateStatus=&refund="
        "&sellerNick=&tabCode=waitSend&event_submit_do_apply_export=1";
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().body, form);
    // Each poll is preceded by one paced wait, so three polls give three waits.
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{2000, 2000, 2000}));

    ASSERT_EQ(sales.rowCount(), 5);
    // All 13 cells of the first fetched row. The first order has no message, so the last cell
    // stays empty.
    EXPECT_EQ(rowText(2),
              (std::vector<std::string>{"3", "2016-01-28 09:05:07", "1593000000000001", "T恤 白色", "张三",
                                        "13800001111", "浙江省 杭州市 文三路1号", "", "", "", "", "", ""}));
    EXPECT_EQ(rowText(3)[SalesColumn::No], "4");
    EXPECT_EQ(rowText(3)[SalesColumn::Mobile], "025-66668888");
    EXPECT_EQ(rowText(3)[SalesColumn::Message], "周末送");
    EXPECT_EQ(rowText(4)[SalesColumn::No], "5");

    // The apply answer goes to the clipboard first; the only box is the closing reminder.
    const auto entries = notices.entries();
    // Exactly two notices: the apply answer copied to the clipboard and one closing reminder.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, Kind::Clipboard);
    EXPECT_NE(entries[0].text.find("申请已提交"), std::string::npos) << entries[0].text;
    EXPECT_EQ(entries[1].kind, Kind::Reminder);
    EXPECT_EQ(entries[1].text, "提取完成：新增 3 行，更新 0 行，未变 0 行");
}

// Fetched again and again, an order stays one row; a row the address query completed keeps what
// it wrote, so the next query leaves it alone instead of asking the marketplace again.
TEST_F(SalesReportFetch, FetchesAgainKeepRowsCompleteForTheAddressQuery) {
    auto orders = threeOrders();
    // With no recipient this row is incomplete, and the address query has to ask the marketplace
    // for it.
    orders[1].recipient.clear(); // the report lacks the recipient of 1593000000000002
    state.setReportRows(orders);
    state.setAddress(
        "1593000000000002",
        {sim::SimAddress{"李四", "江苏省 南京市 中山路2号", "", "", "025-66668888"}, std::nullopt});
    // Counts the address requests among everything the server recorded.
    const auto addressRequests = [this] {
        int count = 0;
        for (const sim::Request& request : server.requests())
            count += request.path == sim::kOrderAddressPath ? 1 : 0;
        return count;
    };
    fetch();
    JobContext query = context();
    queryRecipientAddresses(endpoints, http, query);
    // Only the row of 1593000000000002 lacked its recipient, so the query sent one request.
    EXPECT_EQ(addressRequests(), 1);
    const auto completed = sales.snapshot();

    for (int run = 0; run < 3; ++run)
        fetch();
    // The three fetches merged into the same rows. Nothing was appended and nothing the query
    // wrote was overwritten.
    EXPECT_EQ(sales.snapshot(), completed);
    EXPECT_EQ(notices.reminders().back(), "提取完成：新增 0 行，更新 0 行，未变 3 行");
    // Clears the record so the next count sees only the second query's requests.
    server.clearRequests();
    JobContext again = context();
    queryRecipientAddresses(endpoints, http, again);
    // Zero requests show the completed row still reads as complete after the repeated fetches.
    EXPECT_EQ(addressRequests(), 0);
}

// One refusing apply answer from the simulator and the reminder text it must produce.
struct RefusalCase {
    const char* name;
    ApplyAnswer answer;
    std::string notice;
};

class SalesReportRefusal : public SalesReportFetch, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal ends the fetch right after the apply: no poll, no wait, no row.
TEST_P(SalesReportRefusal, ShowsItsNoticeAndNothingFollows) {
    state.setApplyAnswer(GetParam().answer);
    state.setReportRows(threeOrders());
    fetch();
    EXPECT_EQ(requestLines(), std::vector<std::string>{kApply});
    EXPECT_EQ(sales.rowCount(), 0);
    EXPECT_TRUE(pacer.waits().empty());
    const auto entries = notices.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, Kind::Clipboard);
    EXPECT_EQ(entries[1].kind, Kind::Reminder);
    EXPECT_EQ(entries[1].text, GetParam().notice);
}

// Each case is named by its name field so the test names read as the refusal kinds.
INSTANTIATE_TEST_SUITE_P(
    ApplyAnswers, SalesReportRefusal,
    ::testing::Values(
        RefusalCase{"NoOrders", ApplyAnswer::NoOrders, "待发货0条"},
        RefusalCase{"NoPermission", ApplyAnswer::NoPermission, "子帐户没有权限  要开通导出订单权限才能使用"},
        RefusalCase{"TooSoon", ApplyAnswer::TooSoon, "每次提取需要控制在 5 分钟以上，请稍后尝试"},
        // Both markers in one page: the permission refusal is tested first.
        RefusalCase{"PermissionBeforeTooSoon", ApplyAnswer::PermissionAndTooSoon,
                    "子帐户没有权限  要开通导出订单权限才能使用"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesReportFetch, MarkerAtTheVeryStartIsNoRefusal) {
    // The refusal marker stands at the very start of the page. The fetch goes on with one poll and
    // the download, and the clipboard text begins with the marker.
    state.setApplyAnswer(ApplyAnswer::TooSoonAtStart);
    state.setReportRows(threeOrders());
    fetch();
    EXPECT_EQ(requestLines(), (std::vector<std::string>{kApply, kPoll, kDownload}));
    EXPECT_EQ(sales.rowCount(), 3);
    EXPECT_EQ(notices.reminders(), std::vector<std::string>{"提取完成：新增 3 行，更新 0 行，未变 0 行"});
    ASSERT_EQ(notices.clipboard().size(), 1u);
    EXPECT_EQ(notices.clipboard()[0].rfind("两次报表申请需要控制在", 0), 0u);
}

// Mend: a report that never came ended in "提取完成", which reads as "no orders wait for shipping".
TEST_F(SalesReportFetch, ReportNeverReadyFailsAfterTenPolls) {
    // The report never becomes ready. The fetch gives up after ten polls with a failed outcome and
    // a failure reminder.
    state.setPollsBeforeReady(-1);
    state.setReportRows(threeOrders());
    fetch();
    std::vector<std::string> expected{kApply};
    expected.insert(expected.end(), 10, kPoll);
    EXPECT_EQ(requestLines(), expected); // the empty link is not sent anywhere
    EXPECT_EQ(pacer.waits(), std::vector<long long>(10, 2000));
    EXPECT_EQ(sales.rowCount(), 0);
    EXPECT_EQ(
        notices.reminders(),
        std::vector<std::string>{"提取失败：等待订单报表：查看了 10 次，报表还没有生成。没有新增任何行"});
    EXPECT_EQ(outcome, JobOutcome::Failed);
}

// Mend: an expired session ended in "提取完成", reading as a fetch that found no orders.
TEST_F(SalesReportFetch, WithoutSessionTheLoginPageEndsTheFetchAndIsTold) {
    // The row already in the list must survive the ended session.
    sales.appendRow();
    logOut();
    fetch();
    EXPECT_EQ(requestLines(), std::vector<std::string>{kApply}); // no poll after the log-in page
    // The simulator counted no application because the request came without a session.
    EXPECT_EQ(state.applications(), 0);
    EXPECT_EQ(sales.rowCount(), 1);
    // The clipboard still shows the user what the marketplace said.
    ASSERT_EQ(notices.clipboard().size(), 1u);
    EXPECT_NE(notices.clipboard()[0].find("会员登录"), std::string::npos);
    EXPECT_TRUE(notices.reminders().empty());
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{2});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

TEST_F(SalesReportFetch, ALoginPageWhilePollingEndsTheFetch) {
    state.setReportRows(threeOrders());
    state.setPollsBeforeReady(3);
    // Runs before each wait with its number. Logging out before the second wait makes the next
    // poll receive the log-in page.
    pacer.beforeWait = [this](int number) {
        if (number == 2)
            logOut();
    };
    fetch();
    EXPECT_EQ(requestLines(), (std::vector<std::string>{kPoll})); // logOut() cleared the apply and first poll
    EXPECT_EQ(sales.rowCount(), 0);
    EXPECT_TRUE(notices.reminders().empty());
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

// Mend: the record cut off became a row with an empty order time and recipient, and the run said
// "提取完成".
TEST_F(SalesReportFetch, TruncatedDownloadKeepsTheWholeRecordsOnly) {
    // The full report text as the simulator would send it, then cut short so the third record is
    // incomplete.
    std::string report = sim::salesReportText(threeOrders());
    report.resize(report.find("\xcd\xf5\xce\xe5")); // cut inside the third record, before "王五"
    state.setRawReport(report);
    fetch();
    // Only the two whole records become rows. The cut record is counted as a failure.
    ASSERT_EQ(sales.rowCount(), 2);
    EXPECT_EQ(rowText(1)[SalesColumn::Recipient], "李四");
    EXPECT_EQ(notices.reminders(),
              std::vector<std::string>{"提取结束，有失败：新增 2 行，更新 0 行，未变 0 行；订单记录 1 "
                                       "条没有加入：报表在最后一条记录中断开（回答不完整）"});
    EXPECT_EQ(outcome, JobOutcome::DoneWithFailures);
}

TEST_F(SalesReportFetch, StopAtAWaitEndsTheFetch) {
    // The report needs five polls, but a stop is requested before the second wait, so only the
    // apply and one poll are sent.
    state.setPollsBeforeReady(5);
    state.setReportRows(threeOrders());
    pacer.beforeWait = [this](int number) {
        if (number == 2)
            gate.requestStop();
    };
    fetch();
    EXPECT_EQ(requestLines(), (std::vector<std::string>{kApply, kPoll}));
    EXPECT_EQ(sales.rowCount(), 0);
    EXPECT_TRUE(notices.reminders().empty());
}

TEST_F(SalesReportFetch, StopDuringTheDownloadLeavesNoRowAndNoNotice) {
    state.setReportRows(threeOrders());
    // Delays only the download answer, so a stop can arrive while it is in flight.
    state.setAnswerDelay(std::chrono::milliseconds(1500), sim::kSalesDownloadPath);
    // The download is the third request here: the apply, one poll, then the download.
    stopDuringRequest(3, [this] { fetch(); });
    EXPECT_EQ(requestLines(), (std::vector<std::string>{kApply, kPoll, kDownload}));
    EXPECT_EQ(sales.rowCount(), 0);
    EXPECT_TRUE(notices.reminders().empty());
}

TEST_F(SalesReportFetch, StopDuringTheApplyChangesNothing) {
    // Delays every answer, so the stop lands during the first request, the apply.
    state.setAnswerDelay(std::chrono::milliseconds(1500));
    stopDuringRequest(1, [this] { fetch(); });
    EXPECT_EQ(requestLines(), std::vector<std::string>{kApply});
    // Not even the clipboard notice appears, because the apply answer never arrived.
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_TRUE(pacer.waits().empty());
}

} // namespace
} // namespace dropship
