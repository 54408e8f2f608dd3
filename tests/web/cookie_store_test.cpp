// The shared store: its own reads and writes, what the browser bridge sees, and answers' cookies.
#include "sim_fixture.h"

#include <ctime>
#include <tuple>

namespace dropship {
namespace {

using Source = CookieStore::Source;

// One listener notification, as recorded by the fixture.
struct Event {
    Cookie cookie;
    bool removed;
    Source source;
};

// Records every notification the store sends, in order, so a test can check what changed and
// through which source.
class CookieStoreTest : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        store.addListener([this](const Cookie& c, bool removed, Source source) {
            events.push_back({c, removed, source});
        });
    }
    // Builds a cookie whose path is / unless told otherwise; other fields keep their defaults.
    static Cookie cookie(std::string name, std::string value, std::string domain, std::string path = "/") {
        Cookie c;
        c.name = std::move(name);
        c.value = std::move(value);
        c.domain = std::move(domain);
        c.path = std::move(path);
        return c;
    }
    // Lists name=value for the cookies the store would send to url. With httpOnly false, HttpOnly
    // cookies are left out, as a script-level read would see them.
    std::vector<std::string> namesFor(const std::string& url, bool httpOnly = true) const {
        std::vector<std::string> names;
        for (const Cookie& c : store.cookiesFor(url, httpOnly))
            names.push_back(c.name + "=" + c.value);
        return names;
    }
    std::vector<Event> events;
};

TEST_F(CookieStoreTest, SetReplaceRemoveAndReadBack) {
    Cookie c = cookie("a", "1", ".sim.localhost");
    c.httpOnly = true;
    c.expires = std::time(nullptr) + 3600;
    EXPECT_TRUE(store.set(c, Source::Browser));
    ASSERT_EQ(store.all().size(), 1u);
    // The stored cookie compares equal to the one given, expiry and HttpOnly included.
    EXPECT_EQ(store.all()[0], c);

    c.value = "2";
    // The same name, domain and path replace the stored cookie instead of adding a second one.
    EXPECT_TRUE(store.set(c, Source::Browser));
    EXPECT_EQ(store.all()[0].value, "2");
    EXPECT_TRUE(store.remove("a", ".sim.localhost", "/", Source::Browser));
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(store.remove("a", ".sim.localhost", "/", Source::Browser));

    // Only three notifications arrive, because the failed removal sends none.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].cookie.value, "1");
    EXPECT_EQ(events[1].cookie.value, "2");
    EXPECT_TRUE(events[2].removed);
    for (const Event& e : events)
        EXPECT_EQ(e.source, Source::Browser);
}

TEST_F(CookieStoreTest, MalformedCookiesAreRefused) {
    // Refused: an empty name; a blank or = in the name; ; or a tab in the value; an empty domain
    // or one made of just a dot; a path not starting with /; and a blank in the domain.
    for (const Cookie& bad : {cookie("", "v", "h.localhost"), cookie("a b", "v", "h.localhost"),
                              cookie("a=b", "v", "h.localhost"), cookie("a", "v;x", "h.localhost"),
                              cookie("a", "v\tx", "h.localhost"), cookie("a", "v", ""), cookie("a", "v", "."),
                              cookie("a", "v", "h.localhost", "nopath"), cookie("a", "v", "h.local host")})
        EXPECT_FALSE(store.set(bad, Source::Browser)) << bad.name << "|" << bad.value << "|" << bad.domain;
    EXPECT_TRUE(store.all().empty());
    // A refusal sends no notification.
    EXPECT_TRUE(events.empty());
}

TEST_F(CookieStoreTest, ScriptLevelWritesCannotTouchHttpOnlyCookies) {
    Cookie secret = cookie("s", "1", ".sim.localhost");
    secret.httpOnly = true;
    // Source::Api cannot create an HttpOnly cookie, while Source::Http can.
    EXPECT_FALSE(store.set(secret, Source::Api));
    EXPECT_TRUE(store.set(secret, Source::Http));
    // Api also cannot replace it with a plain cookie under the same name, domain and path, or
    // remove it. Browser can remove it.
    EXPECT_FALSE(store.set(cookie("s", "2", ".sim.localhost"), Source::Api));
    EXPECT_FALSE(store.remove("s", ".sim.localhost", "/", Source::Api));
    ASSERT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.all()[0].value, "1");
    EXPECT_TRUE(store.remove("s", ".sim.localhost", "/", Source::Browser));
}

TEST_F(CookieStoreTest, PastExpiryDeletes) {
    EXPECT_TRUE(store.set(cookie("a", "1", "seller.sim.localhost"), Source::Api));
    Cookie expired = cookie("a", "x", "seller.sim.localhost");
    expired.expires = 1000;
    // Setting an already expired cookie removes the stored one and still reports success.
    EXPECT_TRUE(store.set(expired, Source::Api));
    EXPECT_TRUE(store.all().empty());
    EXPECT_TRUE(store.set(expired, Source::Api)); // nothing left to delete
}

// Expiry is judged by the store's clock: the cookie lives until the clock passes its time, and is
// then reported as removed.
TEST_F(CookieStoreTest, CookieExpiresWhenTheClockPassesItsTime) {
    Cookie brief = cookie("brief", "1", ".sim.localhost");
    brief.expires = clock.unixSeconds() + 2;
    ASSERT_TRUE(store.set(brief, Source::Http));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(namesFor("http://seller.sim.localhost/"), (std::vector<std::string>{"brief=1"}));
    clock.advance(std::chrono::seconds(1));
    // At exactly the expiry second the cookie is already gone, and this read is where the removal
    // is noticed.
    EXPECT_TRUE(namesFor("http://seller.sim.localhost/").empty());
    ASSERT_EQ(events.size(), 2u);
    // The first event is the set; the second is the removal the store reports on its own.
    EXPECT_TRUE(events[1].removed);
    EXPECT_EQ(events[1].cookie.name, "brief");
}

TEST_F(CookieStoreTest, CookiesForFollowsHostPathAndSchemeRules) {
    store.set(cookie("dom", "1", ".sim.localhost"), Source::Browser);
    store.set(cookie("host", "2", "seller.sim.localhost"), Source::Browser);
    store.set(cookie("deep", "3", "seller.sim.localhost", "/trade"), Source::Browser);
    Cookie secure = cookie("sec", "4", ".sim.localhost");
    secure.secure = true;
    store.set(secure, Source::Browser);
    Cookie hidden = cookie("ho", "5", ".sim.localhost");
    hidden.httpOnly = true;
    store.set(hidden, Source::Browser);

    // The port does not matter. The /trade cookie is left out, and sec needs https.
    EXPECT_EQ(namesFor("http://seller.sim.localhost:9/"),
              (std::vector<std::string>{"dom=1", "host=2", "ho=5"}));
    // Paths match by prefix at a / boundary, and the longer path is listed first; the rest keep
    // the order in which they were set.
    EXPECT_EQ(namesFor("http://seller.sim.localhost/trade/x?y"),
              (std::vector<std::string>{"deep=3", "dom=1", "host=2", "ho=5"}));
    // /trades is not under /trade, so deep is left out.
    EXPECT_EQ(namesFor("http://seller.sim.localhost/trades"),
              (std::vector<std::string>{"dom=1", "host=2", "ho=5"}));
    // Over https the secure cookie is sent, and host=2 belongs only to the seller host.
    EXPECT_EQ(namesFor("https://trade.sim.localhost/"), (std::vector<std::string>{"dom=1", "sec=4", "ho=5"}));
    EXPECT_EQ(namesFor("http://seller.sim.localhost/", false), (std::vector<std::string>{"dom=1", "host=2"}));
    // The bare domain matches the dotted domain cookies but not the seller's host cookie.
    EXPECT_EQ(namesFor("http://sim.localhost/"), (std::vector<std::string>{"dom=1", "ho=5"}));
    // A host that only ends in the same letters, without a dot boundary, matches nothing.
    EXPECT_EQ(namesFor("http://othersim.localhost/"), (std::vector<std::string>{}));
    // A dotted domain matches hosts at any depth below it; an undotted one matches only that exact
    // host.
    EXPECT_TRUE(cookieDomainMatches(".sim.localhost", "a.b.sim.localhost"));
    EXPECT_FALSE(cookieDomainMatches("sim.localhost", "a.sim.localhost"));
}

// Each answer's change is reported with Source::Http. The simulator gives cookies the
// .sim.localhost domain, and delete-cookie counts as a removal.
TEST_F(CookieStoreTest, AnswersAreReportedAsHttpChanges) {
    client.httpRequest(seller() + "/set-cookie?name=a&value=1");
    client.httpRequest(seller() + "/set-httponly?name=h&value=2");
    client.httpRequest(seller() + "/set-cookie?name=a&value=3");
    client.httpRequest(seller() + "/delete-cookie?name=a");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::tie(events[0].cookie.name, events[0].cookie.value, events[0].removed),
              std::make_tuple("a", "1", false));
    EXPECT_EQ(events[0].cookie.domain, ".sim.localhost");
    EXPECT_TRUE(events[1].cookie.httpOnly);
    EXPECT_EQ(events[2].cookie.value, "3");
    EXPECT_TRUE(events[3].removed);
    for (const Event& e : events)
        EXPECT_EQ(e.source, Source::Http);
    // Only the HttpOnly cookie h remains once a was deleted.
    ASSERT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.all()[0].name, "h");
}

TEST_F(CookieStoreTest, BrowserCookiesAreSentAndListenersMayCallBack) {
    std::vector<std::size_t> sizesSeen;
    // This listener reads the store while it is being notified. The call must not block, and it
    // already sees the new cookie.
    store.addListener(
        [this, &sizesSeen](const Cookie&, bool, Source) { sizesSeen.push_back(store.all().size()); });
    Cookie session = cookie("cookie2", "tok", ".sim.localhost");
    session.httpOnly = true;
    store.set(session, Source::Browser);
    client.httpRequest(trade() + "/echo");
    // A Browser-set HttpOnly cookie is sent on a request to another host under its domain.
    EXPECT_EQ(server.requests().at(0).cookie("cookie2"), "tok");
    // The request changes no cookie, so the listener ran only once.
    EXPECT_EQ(sizesSeen, std::vector<std::size_t>{1});
}

} // namespace
} // namespace dropship
