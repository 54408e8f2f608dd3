// readCookies and setCookie on the shared store, with cookies coming from simulator answers.
#include "sim_fixture.h"
#include "web/cookie_ops.h"

namespace dropship {
namespace {

// Builds a cookie with only name, value and domain set; every other field keeps its default.
Cookie browserCookie(std::string name, std::string value, std::string domain) {
    Cookie c;
    c.name = std::move(name);
    c.value = std::move(value);
    c.domain = std::move(domain);
    return c;
}

// Counts the store's change notifications, so a test can check that an operation wrote nothing at
// all.
class CookieOpsTest : public SimFixture {
  protected:
    // Sends a plain request to the seller origin; the simulator's answer is what puts cookies into
    // the shared store.
    void get(const std::string& pathAndQuery) { client.httpRequest(seller() + pathAndQuery); }
    int writesSeen() const { return writes; }
    void SetUp() override {
        SimFixture::SetUp();
        // Registered after the base SetUp so it watches the fixture's store; sets and removals
        // from every source are counted alike.
        store.addListener([this](const Cookie&, bool, CookieStore::Source) { ++writes; });
    }
    int writes = 0;
};

TEST_F(CookieOpsTest, ReadCookiesIncludesHttpOnlyCookiesFirst) {
    get("/set-cookie?name=plain&value=1");
    get("/set-httponly?name=secret&value=2");
    get("/set-cookie?name=mine&value=3&hostOnly=1");
    // The text is name=value pairs joined by "; " in the order the cookies were set, and it
    // includes the HttpOnly one. Ordinary simulator cookies get the .sim.localhost domain, so
    // trade sees plain and secret but not the hostOnly cookie, and an unrelated host gets an empty
    // string.
    EXPECT_EQ(readCookies(store, sellerHost()), "plain=1; secret=2; mine=3");
    EXPECT_EQ(readCookies(store, "trade.sim.localhost"), "plain=1; secret=2");
    EXPECT_EQ(readCookies(store, "other.localhost"), "");
}

TEST_F(CookieOpsTest, LoginCookiesAreReadable) {
    client.httpRequest(seller() + "/login", HttpMethod::Post, "user=%D5%C5%C8%FD&password=pw");
    // The bare cookie domain still matches cookies stored for .sim.localhost, so the login's
    // cookies are visible here.
    const std::string text = readCookies(store, "sim.localhost");
    // The user name reaches the _nk_ value in an escaped form, and the test looks for that exact
    // text.
    EXPECT_NE(text.find("_nk_=%5Cu5F20%5Cu4E09"), std::string::npos) << text;
    EXPECT_NE(text.find("cookie2="), std::string::npos) << text;
}

TEST_F(CookieOpsTest, SetCookieWritesHostAndRootDomainAndDeletes) {
    // With no expiry, setCookie writes two session copies: one for the host itself and one for its
    // root domain with a leading dot. all() lists them in that order.
    EXPECT_TRUE(setCookie(store, sellerHost(), "a", "1"));
    auto all = store.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].domain, "seller.sim.localhost");
    EXPECT_EQ(all[1].domain, ".sim.localhost");
    EXPECT_EQ(all[1].expires, 0);
    // Both copies are named a with value 1, yet the text holds the pair only once.
    EXPECT_EQ(readCookies(store, sellerHost()), "a=1");
    // The trade host receives the root-domain copy on a real request.
    client.httpRequest(trade() + "/echo");
    EXPECT_EQ(server.requests().back().cookie("a"), "1");

    // A URL is first reduced to its host, and an empty value with an empty expiry deletes both
    // copies.
    EXPECT_TRUE(setCookie(store, "http://" + sellerHost() + "/x", "a", "", {}));
    EXPECT_TRUE(store.all().empty());
}

TEST_F(CookieOpsTest, SetCookieWithExpiryAndRefusals) {
    EXPECT_TRUE(setCookie(store, "seller.sim.localhost", "e", "v", DateTime{2037, 1, 2, 3, 4, 5}));
    ASSERT_EQ(store.all().size(), 2u);
    // Index 1 is the root-domain copy, which carries the same expiry as the host copy.
    EXPECT_EQ(store.all()[1].expires, 2114478245); // 2037-01-02 03:04:05 read as GMT, as written
    // A date in the past turns both writes into deletions, and the call still reports success.
    EXPECT_TRUE(setCookie(store, "seller.sim.localhost", "e", "v", DateTime{2001, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(store.all().empty());

    get("/set-httponly?name=h&value=1");
    // The cookie came from an answer as HttpOnly, so setCookie can neither give it a new value nor
    // delete it, and the stored value stays 1.
    EXPECT_FALSE(setCookie(store, "seller.sim.localhost", "h", "2"));
    EXPECT_FALSE(setCookie(store, "seller.sim.localhost", "h"));
    EXPECT_EQ(readCookies(store, "seller.sim.localhost"), "h=1");
    // An empty host yields no writes, and that counts as a refusal.
    EXPECT_FALSE(setCookie(store, "", "x", "1"));
    // A domain attribute that does not cover the URL's host is refused.
    EXPECT_FALSE(writeCookieData(store, "http://seller.sim.localhost", "x", "1; domain=.other.localhost"));
}

TEST_F(CookieOpsTest, DeleteAllOfAHostWithNoneWritesNothing) {
    // An empty name means every cookie the host can see; with none there, the call succeeds and
    // sends no notification.
    EXPECT_TRUE(setCookie(store, sellerHost(), ""));
    EXPECT_EQ(writesSeen(), 0);
}

TEST_F(CookieOpsTest, DeleteAllOfAHostWithSeveral) {
    get("/set-cookie?name=a&value=1");
    get("/set-cookie?name=b&value=2&hostOnly=1");
    setCookie(store, "seller.sim.localhost", "c", "3");
    // This cookie's domain does not match the seller host, so the deletion below must leave it
    // alone.
    store.set(browserCookie("z", "9", "other.localhost"), CookieStore::Source::Browser);
    // Removes a on the root domain, the host-only b and both copies of c.
    EXPECT_TRUE(setCookie(store, sellerHost(), ""));
    EXPECT_EQ(readCookies(store, sellerHost()), "");
    ASSERT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.all()[0].name, "z");
}

TEST_F(CookieOpsTest, DeleteAllEndsWhenTheStoreRefusesSome) {
    get("/set-httponly?name=first&value=1");
    get("/set-cookie?name=plain&value=2");
    store.set(browserCookie("sub", "3", ".seller.sim.localhost"), CookieStore::Source::Browser);
    get("/set-cookie?name=last&value=4");
    // The call returns true even though some deletions were refused.
    EXPECT_TRUE(setCookie(store, sellerHost(), ""));
    // The HttpOnly cookie cannot be deleted by a script-level write, and one set for the host's own
    // domain is neither the host cookie nor the root-domain cookie the deletion writes.
    EXPECT_EQ(readCookies(store, sellerHost()), "first=1; sub=3");
}

// Names made of or holding GBK full-width blanks (A1 A1), which an answer can set: readCookies shows
// them without the blanks, the deletion must still reach them by their real names, and end.
class DeleteAllBlankNames : public CookieOpsTest, public testing::WithParamInterface<const char*> {};

TEST_P(DeleteAllBlankNames, DeletesByTheRealName) {
    // Source::Http makes the store take the name as an answer would have set it.
    store.set(browserCookie(GetParam(), "1", "seller.sim.localhost"), CookieStore::Source::Http);
    get("/set-cookie?name=plain&value=2");
    ASSERT_EQ(store.all().size(), 2u);
    EXPECT_TRUE(setCookie(store, sellerHost(), ""));
    // Both cookies are gone, so the blank-named one was deleted under its stored name.
    EXPECT_TRUE(store.all().empty());
}

// The literal is split after the escapes, because a hex escape would otherwise read the next b as
// one more hex digit.
INSTANTIATE_TEST_SUITE_P(Names, DeleteAllBlankNames,
                         testing::Values("\xA1\xA1", "\xA1\xA1\xA1\xA1",
                                         "a\xA1\xA1"
                                         "b",
                                         "\xA1\xA1z"));

TEST_F(CookieOpsTest, DeleteAllOfTheCookieDomain) {
    client.httpRequest(seller() + "/login", HttpMethod::Post, "user=tb1&password=pw");
    ASSERT_FALSE(readCookies(store, "sim.localhost").empty());
    EXPECT_TRUE(setCookie(store, "sim.localhost", ""));
    // Only cookie2 survives. Its expected value is read from the last request the simulator
    // recorded, so no token is written into the test.
    EXPECT_EQ(readCookies(store, "sim.localhost"), "cookie2=" + server.requests().back().cookie("cookie2"));
}

} // namespace
} // namespace dropship
