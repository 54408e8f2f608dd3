// The buyer account's name from the "_nk_" cookie.

#include "purchases/account_name.h"
#include "sim/sim_server.h"
#include "text/gbk.h"
#include "web/cookie_store.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

struct NameCase {
    const char* cookies;
    const char* expectedUtf8;
};

class AccountNameFromCookies : public ::testing::TestWithParam<NameCase> {};

TEST_P(AccountNameFromCookies, DecodesTheCookieUpToTheNextSemicolon) {
    EXPECT_EQ(gbkToUtf8(accountNameFromCookies(GetParam().cookies)), GetParam().expectedUtf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountNameFromCookies,
    ::testing::Values(NameCase{"t=1; _nk_=%5Cu5F20%5Cu4E09; cookie2=abc", "张三"}, // escaped, URL-encoded
                      NameCase{"_nk_=tb%5Fbuyer%2001; x=1", "tb_buyer 01"},
                      NameCase{"_nk_=\\u674E\\u56DBshop; x=1", "李四shop"}, // escapes not URL-encoded
                      NameCase{"t=1; _nk_=tb123", ""},                      // last cookie: no ";" after it
                      NameCase{"t=1; tracknick=tb123;", ""},                // no "_nk_" at all
                      NameCase{"", ""}));

TEST(ReadAccountName, ReadsTheMarketplaceDomainsCookiesHttpOnlyIncluded) {
    CookieStore store;
    // An HttpOnly cookie first: a script-level read would not see it.
    ASSERT_TRUE(store.set({"cookie2", "s1", ".sim.localhost", "/", false, true}, CookieStore::Source::Http));
    ASSERT_TRUE(store.set({"_nk_", sim::nickCookieValue(utf8ToGbk("王五")), ".sim.localhost"},
                          CookieStore::Source::Http));
    ASSERT_TRUE(store.set({"tracknick", "x", ".sim.localhost"}, CookieStore::Source::Http));
    // Another domain's "_nk_" is not the marketplace's.
    ASSERT_TRUE(store.set({"_nk_", "other", ".other.localhost"}, CookieStore::Source::Http));
    EXPECT_EQ(gbkToUtf8(readAccountName(store, "sim.localhost")), "王五");
    EXPECT_EQ(readAccountName(store, "nothing.localhost"), "");
}

} // namespace
} // namespace dropship
