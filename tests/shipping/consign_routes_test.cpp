/*
 * Checks the simulator's consign pages over HTTP on their own, without the shipping job. It covers
 * which parts each layout shows, how submissions are recorded and shown, each misbehaviour switch,
 * the captcha page and the log-in gate. Every request goes through the fixture's logged-in client.
 * Pages are searched for GBK text, except the captcha page, whose marker is sought as UTF-8.
 */
#include "consign_fixture.h"

namespace dropship::test {
namespace {

using Layout = sim::ConsignSimState::Layout;
using Shipment = sim::ConsignSimState::Shipment;

class ConsignRoutesTest : public ConsignSimTest {
  protected:
    std::string get(const std::string& pathAndQuery) {
        return http.httpRequest(endpoints.consign + pathAndQuery);
    }
    // The needle is converted to GBK first, so this finds only text the page writes in GBK; a
    // UTF-8 marker has to be searched for directly.
    static bool has(const std::string& page, const char* utf8) {
        return page.find(utf8ToGbk(utf8)) != std::string::npos;
    }
};

TEST_F(ConsignRoutesTest, LayoutsShowTheirParts) {
    // Each case gives the default layout, an extra query, and which parts should appear: the new
    // layout asked with layout=old shows the old page's parts instead.
    const struct {
        const char* what;
        Layout layout;
        const char* query;
        bool span, link, label, frame;
    } cases[] = {
        {"new", Layout::New, "", true, true, false, false},
        {"new, older asked for", Layout::New, "&layout=old", false, false, true, false},
        {"old", Layout::Old, "", false, false, true, false},
        {"framed", Layout::Framed, "", true, false, false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The default layout stays on the shared state, so every case sets its own before reading
        // the page.
        consign.setDefaultLayout(test.layout);
        const std::string page = get(std::string("/user/consign.htm?trade_id=3001") + test.query);
        EXPECT_EQ(has(page, "<span onclick=\"this.className='chosen'\">自己联系物流</span>"), test.span);
        EXPECT_EQ(has(page, "&amp;layout=old\">切换到老版本</a>"), test.link);
        // The label, the text input named for YTO and its confirm button are expected together; in
        // the framed layout they sit only in the iframe's page, read at the end.
        EXPECT_EQ(has(page, "运单号码"), test.label);
        EXPECT_EQ(has(page, "<iframe id=\"consignFrame\" src=\"/user/consign_form.htm?trade_id=3001\""),
                  test.frame);
        EXPECT_EQ(has(page, "<input type=\"text\" id=\"offlineMailNoYTO\""), test.label);
        EXPECT_EQ(
            has(page, "<button type=\"button\" id=\"YTO\" class=\"confirm logis:offlineConfirm small-btn\""),
            test.label);
        // Before any submission, no layout shows the shipped marker.
        EXPECT_FALSE(has(page, "物流编号"));
    }
    EXPECT_TRUE(has(get("/user/consign_form.htm?trade_id=3001"), "运单号码"));
}

TEST_F(ConsignRoutesTest, SubmissionsAreRecordedAndShown) {
    const std::string submit = endpoints.consign + "/user/consign_submit.htm";
    // The form body names the trade, the carrier code and the waybill; the answer to the
    // submission already shows the shipment.
    const std::string after =
        http.httpRequest(submit, HttpMethod::Post, "trade_id=3002&logisCode=SF&mailNo=SF123");
    EXPECT_TRUE(has(after, "物流编号：SF123 (SF)"));
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3002"), "物流编号：SF123"));
    // A second submission for a shipped order is received, not taken.
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3002&logisCode=YTO&mailNo=YT9");
    // Every submission is recorded with whether it was taken: the second one for a shipped order
    // is kept as not taken, and the page still shows the first.
    EXPECT_EQ(consign.shipments(),
              (std::vector<Shipment>{{"3002", "SF", "SF123", true}, {"3002", "YTO", "YT9", false}}));
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3002"), "物流编号：SF123"));
}

// The switches the shipping tests misbehave with, as the consign page shows them over HTTP.
TEST_F(ConsignRoutesTest, ScenariosMisbehaveAsAsked) {
    const std::string submit = endpoints.consign + "/user/consign_submit.htm";
    // A late confirmation: the form until the time has passed on the state's clock; a second
    // submission meanwhile is received, not taken.
    consign.confirmLate("3101", std::chrono::seconds(14));
    // With a 14 s delay the first submission is taken, but the page keeps showing the form until
    // that time has passed.
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3101&logisCode=YTO&mailNo=YT1");
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3101"), "自己联系物流"));
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3101&logisCode=YTO&mailNo=YT2");
    // The delay runs on the fixture's manual clock: at 13 s nothing is confirmed yet, and one more
    // second reaches 14 s and shows the shipment.
    clock.advance(std::chrono::seconds(13));
    EXPECT_FALSE(has(get("/user/consign.htm?trade_id=3101"), "物流编号"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3101"), "物流编号：YT1 (YTO)"));
    EXPECT_EQ(consign.shipments(),
              (std::vector<Shipment>{{"3101", "YTO", "YT1", true}, {"3101", "YTO", "YT2", false}}));
    // Failing reads: the next two, then the page again.
    consign.failNextReads("3102", 2);
    // A failed read comes back from the client as an empty answer.
    EXPECT_EQ(get("/user/consign.htm?trade_id=3102"), "");
    EXPECT_EQ(get("/user/consign.htm?trade_id=3102"), "");
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3102"), "自己联系物流"));
    // Shipped elsewhere: the page shows that waybill and carrier.
    consign.markShipped("3103", "SF", "SF77");
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3103"), "物流编号：SF77 (SF)"));
    // Closed: no form, and a submission is not taken.
    consign.close("3104");
    const std::string closed = get("/user/consign.htm?trade_id=3104");
    EXPECT_TRUE(has(closed, "交易已关闭"));
    EXPECT_FALSE(has(closed, "自己联系物流"));
    // readConsignCheck classes this page as closed even though no shipment marker is on it.
    EXPECT_EQ(readConsignCheck(closed), ConsignCheck::Closed);
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3104&logisCode=YTO&mailNo=YT4");
    // The submission to a closed trade is still recorded, as not taken.
    EXPECT_EQ(consign.shipments().back(), (Shipment{"3104", "YTO", "YT4", false}));
    // Refused once: the first submission is not taken, the next is.
    consign.refuse("3105", 1);
    // Refused once: YT5 is not taken and YT6 is, so the page shows YT6.
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3105&logisCode=YTO&mailNo=YT5");
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3105&logisCode=YTO&mailNo=YT6");
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3105"), "物流编号：YT6"));
    // The session ends right after the submission: what follows is the log-in page.
    consign.endSessionAfterSubmission("3106");
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3106&logisCode=YTO&mailNo=YT7");
    // Another order's page is asked for here, so what is checked is the session as a whole: after
    // it ends, no page shows the form.
    EXPECT_FALSE(has(get("/user/consign.htm?trade_id=3107"), "自己联系物流"));
}

TEST_F(ConsignRoutesTest, CaptchaPageInUtf8) {
    consign.requireCaptcha("3003");
    // The has helper is not used here because this marker is written in UTF-8, not GBK.
    const std::string page = get("/user/consign.htm?trade_id=3003");
    EXPECT_NE(page.find("提交验证码后"), std::string::npos);
    EXPECT_EQ(readConsignCheck(page), ConsignCheck::Captcha);
    http.httpRequest(endpoints.consign + "/user/consign_submit.htm", HttpMethod::Post,
                     "trade_id=3003&logisCode=SF&mailNo=SF1");
    // While a captcha is required, a submission is recorded but not taken.
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"3003", "SF", "SF1", false}}));
}

TEST_F(ConsignRoutesTest, BehindTheLogIn) {
    // Logged out, the page shows no form, and a submission is not even recorded.
    logOut();
    const std::string page = get("/user/consign.htm?trade_id=3004");
    EXPECT_FALSE(has(page, "自己联系物流"));
    http.httpRequest(endpoints.consign + "/user/consign_submit.htm", HttpMethod::Post,
                     "trade_id=3004&logisCode=SF&mailNo=SF1");
    EXPECT_TRUE(consign.shipments().empty());
}

} // namespace
} // namespace dropship::test
