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
    static bool has(const std::string& page, const char* utf8) {
        return page.find(utf8ToGbk(utf8)) != std::string::npos;
    }
};

TEST_F(ConsignRoutesTest, LayoutsShowTheirParts) {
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
        consign.setDefaultLayout(test.layout);
        const std::string page = get(std::string("/user/consign.htm?trade_id=3001") + test.query);
        EXPECT_EQ(has(page, "<span onclick=\"this.className='chosen'\">自己联系物流</span>"), test.span);
        EXPECT_EQ(has(page, "&amp;layout=old\">切换到老版本</a>"), test.link);
        EXPECT_EQ(has(page, "运单号码"), test.label);
        EXPECT_EQ(has(page, "<iframe id=\"consignFrame\" src=\"/user/consign_form.htm?trade_id=3001\""),
                  test.frame);
        EXPECT_EQ(has(page, "<input type=\"text\" id=\"offlineMailNoYTO\""), test.label);
        EXPECT_EQ(
            has(page, "<button type=\"button\" id=\"YTO\" class=\"confirm logis:offlineConfirm small-btn\""),
            test.label);
        EXPECT_FALSE(has(page, "物流编号"));
    }
    EXPECT_TRUE(has(get("/user/consign_form.htm?trade_id=3001"), "运单号码"));
}

TEST_F(ConsignRoutesTest, SubmissionsAreRecordedAndShown) {
    const std::string submit = endpoints.consign + "/user/consign_submit.htm";
    const std::string after =
        http.httpRequest(submit, HttpMethod::Post, "trade_id=3002&logisCode=SF&mailNo=SF123");
    EXPECT_TRUE(has(after, "物流编号：SF123 (SF)"));
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3002"), "物流编号：SF123"));
    // A second submission for a shipped order is received, not taken.
    http.httpRequest(submit, HttpMethod::Post, "trade_id=3002&logisCode=YTO&mailNo=YT9");
    EXPECT_EQ(consign.shipments(),
              (std::vector<Shipment>{{"3002", "SF", "SF123", true}, {"3002", "YTO", "YT9", false}}));
    EXPECT_TRUE(has(get("/user/consign.htm?trade_id=3002"), "物流编号：SF123"));
}

TEST_F(ConsignRoutesTest, CaptchaPageInUtf8) {
    consign.requireCaptcha("3003");
    const std::string page = get("/user/consign.htm?trade_id=3003");
    EXPECT_NE(page.find("提交验证码后"), std::string::npos);
    EXPECT_EQ(readConsignCheck(page), ConsignCheck::Captcha);
    http.httpRequest(endpoints.consign + "/user/consign_submit.htm", HttpMethod::Post,
                     "trade_id=3003&logisCode=SF&mailNo=SF1");
    EXPECT_EQ(consign.shipments(), (std::vector<Shipment>{{"3003", "SF", "SF1", false}}));
}

TEST_F(ConsignRoutesTest, BehindTheLogIn) {
    logOut();
    const std::string page = get("/user/consign.htm?trade_id=3004");
    EXPECT_FALSE(has(page, "自己联系物流"));
    http.httpRequest(endpoints.consign + "/user/consign_submit.htm", HttpMethod::Post,
                     "trade_id=3004&logisCode=SF&mailNo=SF1");
    EXPECT_TRUE(consign.shipments().empty());
}

} // namespace
} // namespace dropship::test
