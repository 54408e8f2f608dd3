// The address query against the simulator's JSONP endpoint.

#include "jobs/login_check.h"
#include "sales/address_query.h"
#include "sales_sim_fixture.h"

namespace dropship {
namespace {

using sim::SimAddress;
using sim::SimAddressAnswer;

// The exact request line the query must send for one order; only biz_order_id varies, the _ksTS
// and callback values are fixed in the expected text.
std::string addressRequest(const std::string& orderNumber) {
    return "GET /trade/json/order_address_info.htm?_ksTS=1453954216606_24&callback=jsonp25&biz_order_id=" +
           orderNumber + "&test=false";
}

// Each test fills the sales list, sets per order number what the simulator answers, runs the query
// once and then checks the request lines, the rows, the pacer's waits and the notices.
class AddressQuery : public test::SalesSimTest {
  protected:
    // A sales row with the order number and the three recipient cells given as UTF-8.
    void addRow(const std::string& orderNumber, const std::string& recipient, const std::string& mobile,
                const std::string& address) {
        // The recipient cells are held as GBK, as a parsed report leaves them; the order number is
        // plain ASCII.
        const RowId row = sales.appendRow().id;
        sales.setCell(row, SalesColumn::OrderNumber, orderNumber);
        sales.setCell(row, SalesColumn::Recipient, utf8ToGbk(recipient));
        sales.setCell(row, SalesColumn::Mobile, utf8ToGbk(mobile));
        sales.setCell(row, SalesColumn::Address, utf8ToGbk(address));
    }
    // Recipient, mobile and address of a row, UTF-8.
    std::vector<std::string> recipientOf(int row) const {
        const auto cells = rowText(row);
        return {cells[SalesColumn::Recipient], cells[SalesColumn::Mobile], cells[SalesColumn::Address]};
    }
    // A fresh job context per run; its outcome is kept so tests can tell Done from Failed or
    // LoginExpired.
    void query() {
        JobContext job = context();
        queryRecipientAddresses(endpoints, http, job);
        outcome = job.outcome();
    }
    JobOutcome outcome = JobOutcome::Done;
};

const SimAddress kHome{"张三", "浙江省 杭州市 幸福路86-2号", "310000", "86-13800001111", "0571-88886666"};

// Row 100 already has all three cells, so no request goes out for it; rows 101 to 103 each lack at
// least one and are asked for in row order.
TEST_F(AddressQuery, CompletesTheRowsThatLackRecipientData) {
    addRow("100", "赵六", "13600000000", "已填地址");
    addRow("101", "张", "139", ""); // only the address missing: all three are rewritten
    addRow("102", "", "13700000000", "旧地址");
    addRow("103", "钱七", "", "老地址");
    // The second member is the changed address; none means the original stands.
    state.setAddress("100", {kHome, std::nullopt});
    state.setAddress("101", {kHome, std::nullopt});
    // The changed address wins whole: its empty mobile gives its phone, not the original's mobile.
    state.setAddress("102",
                     {kHome, SimAddress{"李四", "江苏省 南京市 中山路2号", "210000", "", "86-025-66668888"}});
    // This original has neither mobile nor postcode, so row 3 takes its phone and its address
    // without a postcode.
    state.setAddress("103", {SimAddress{"钱七", "上海市 浦东新区", "", "", "021-5555"}, std::nullopt});
    query();

    EXPECT_EQ(requestLines(), (std::vector<std::string>{addressRequest("101"), addressRequest("102"),
                                                        addressRequest("103")}));
    // The complete row is left exactly as it was.
    EXPECT_EQ(recipientOf(0), (std::vector<std::string>{"赵六", "13600000000", "已填地址"}));
    // "86-" goes wherever it stands, the postcode follows the address directly.
    EXPECT_EQ(recipientOf(1),
              (std::vector<std::string>{"张三", "13800001111", "浙江省 杭州市 幸福路2号310000"}));
    // The changed address supplies everything, and its phone loses "86-" to give "025-66668888".
    EXPECT_EQ(recipientOf(2),
              (std::vector<std::string>{"李四", "025-66668888", "江苏省 南京市 中山路2号210000"}));
    EXPECT_EQ(recipientOf(3), (std::vector<std::string>{"钱七", "021-5555", "上海市 浦东新区"}));
    // One 500 ms wait for each request sent, three here.
    EXPECT_EQ(pacer.waits(), (std::vector<long long>{500, 500, 500}));
    // The count is of rows written, the three that were asked for.
    EXPECT_EQ(notices.informations(), std::vector<std::string>{"查询完毕：填写 3 行"});
    EXPECT_EQ(outcome, JobOutcome::Done);
    EXPECT_TRUE(notices.reminders().empty());
    // The start button comes back once the closing notice has been answered.
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
}

TEST_F(AddressQuery, VisitsRowsAppendedWhileItRuns) {
    addRow("101", "", "", "");
    state.setAddress("101", {kHome, std::nullopt});
    state.setAddress("102", {SimAddress{"孙八", "北京市 朝阳区", "100000", "13500000000", ""}, std::nullopt});
    // The first wait comes after row 101 is answered; appending row 102 there shows the query
    // reads the row count again rather than fixing it at the start.
    pacer.beforeWait = [this](int number) {
        if (number == 1)
            addRow("102", "", "", "");
    };
    query();
    EXPECT_EQ(requestLines(), (std::vector<std::string>{addressRequest("101"), addressRequest("102")}));
    // The row added during the run is requested and filled like the others.
    EXPECT_EQ(recipientOf(1), (std::vector<std::string>{"孙八", "13500000000", "北京市 朝阳区100000"}));
    EXPECT_EQ(notices.informations(), std::vector<std::string>{"查询完毕：填写 2 行"});
}

// Answers that carry no address must not erase what a row already has. Mend: the run then said
// "查询完毕" and ended as done, the failure only in the activity log.
struct UnusableAnswerCase {
    const char* name;
    std::optional<SimAddressAnswer> answer; // none: the order is unknown to the marketplace
    // When set, the client is logged out before the query runs.
    bool loggedOut;
    // The text expected after the order number in the failure notice.
    const char* reason;
};

class AddressQueryUnusableAnswer : public AddressQuery,
                                   public ::testing::WithParamInterface<UnusableAnswerCase> {};

// Recipient and mobile are filled but the address is empty, so one request goes out and its
// unusable answer must leave the empty address empty.
TEST_P(AddressQueryUnusableAnswer, LeavesTheRowAsItWas) {
    addRow("101", "张三", "13800001111", "");
    if (GetParam().answer)
        state.setAddress("101", *GetParam().answer);
    if (GetParam().loggedOut)
        logOut();
    query();
    EXPECT_EQ(requestLines(), std::vector<std::string>{addressRequest("101")});
    EXPECT_EQ(recipientOf(0), (std::vector<std::string>{"张三", "13800001111", ""}));
    EXPECT_EQ(notices.informations(),
              std::vector<std::string>{
                  std::string("查询失败：没有填写任何行。填写 0 行，失败 1 行。第一个失败：订单 101：") +
                  GetParam().reason + "，未改动"});
    // With no row written and one failed, the run ends as Failed rather than Done.
    EXPECT_EQ(outcome, JobOutcome::Failed);
}

// In the first case the simulator holds an address yet the expected reason is a server error 500;
// in the second order 101 is never set, so the answer has no address.
INSTANTIATE_TEST_SUITE_P(
    Answers, AddressQueryUnusableAnswer,
    ::testing::Values(UnusableAnswerCase{"FailedRequest", SimAddressAnswer{kHome, std::nullopt, true}, false,
                                         "服务器错误 500"},
                      UnusableAnswerCase{"ErrorWithoutAddress", std::nullopt, false, "回答中没有地址"}),
    [](const auto& info) { return std::string(info.param.name); });

// Mend: the log-in page answered every row and the query ended in "查询完毕".
TEST_F(AddressQuery, ALoginPageEndsTheQueryAndIsTold) {
    addRow("101", "张三", "13800001111", "");
    addRow("102", "", "", "");
    state.setAddress("101", {kHome, std::nullopt});
    state.setAddress("102", {kHome, std::nullopt});
    logOut();
    query();
    // The log-in answer to the first request ends the run: row 102 is never requested.
    EXPECT_EQ(requestLines(), std::vector<std::string>{addressRequest("101")});
    EXPECT_EQ(recipientOf(0), (std::vector<std::string>{"张三", "13800001111", ""}));
    EXPECT_EQ(recipientOf(1), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(notices.informations(), std::vector<std::string>{gbkToUtf8(sessionEndedNotice())});
    EXPECT_EQ(noticesBeforeStartEnabled, std::vector<std::size_t>{1});
    // No wait either, since the run ended before the pacer's first wait.
    EXPECT_TRUE(pacer.waits().empty());
    // A session that has ended is its own outcome, apart from Failed.
    EXPECT_EQ(outcome, JobOutcome::LoginExpired);
}

TEST_F(AddressQuery, StopAtTheWaitWritesNothingMore) {
    addRow("101", "", "", "");
    addRow("102", "", "", "");
    state.setAddress("101", {kHome, std::nullopt});
    state.setAddress("102", {kHome, std::nullopt});
    // The stop is asked for at the first wait, after row 101 has been answered and written.
    pacer.beforeWait = [this](int) { gate.requestStop(); };
    query();
    EXPECT_EQ(requestLines(), std::vector<std::string>{addressRequest("101")});
    EXPECT_EQ(recipientOf(0)[0], "张三");
    EXPECT_EQ(recipientOf(1), (std::vector<std::string>{"", "", ""}));
    // A stopped run shows no closing notice at all.
    EXPECT_TRUE(notices.entries().empty());
    EXPECT_TRUE(noticesBeforeStartEnabled.empty());
}

TEST_F(AddressQuery, StopDuringARequestWritesNothing) {
    addRow("101", "", "", "");
    state.setAddress("101", {kHome, std::nullopt});
    // The answer is held back 1500 ms so that the stop arrives while the request is still open.
    state.setAnswerDelay(std::chrono::milliseconds(1500));
    stopDuringRequest(1, [this] { query(); });
    EXPECT_EQ(recipientOf(0), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(notices.entries().empty());
    // The run stopped before reaching any wait.
    EXPECT_TRUE(pacer.waits().empty());
}

} // namespace
} // namespace dropship
