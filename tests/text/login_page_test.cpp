// Which answers are taken for a site's log-in page.

#include "text/gbk.h"
#include "text/login_page.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

struct LoginCase {
    const char* name;
    const char* pageUtf8;
    bool mentions; // mentionsLogin
    bool isPage;   // isLoginPage
};

class LoginPageText : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginPageText, IsToldApart) {
    const std::string page = utf8ToGbk(GetParam().pageUtf8);
    EXPECT_EQ(mentionsLogin(page), GetParam().mentions);
    EXPECT_EQ(isLoginPage(page), GetParam().isPage);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LoginPageText,
    ::testing::Values(
        LoginCase{"PasswordField", "<form><input name=\"p\" TYPE=\"password\"><button>登录</button></form>",
                  true, true},
        LoginCase{"PasswordFieldSingleQuotes", "<input type='password'>", false, true},
        LoginCase{"TitleNamesTheLogIn", "<html><head><title>会员登录</title></head></html>", true, true},
        LoginCase{"EnglishTitle", "<title>Member Login</title>", true, true},
        // A data page whose header offers a log-in link is not the log-in page.
        LoginCase{"HeaderLink", "<title>物流详情</title><a href=\"//login.example/\">请登录</a>", true,
                  false},
        LoginCase{"JsonWithoutMention", "{\"mainOrders\":[]}", false, false},
        LoginCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dropship
