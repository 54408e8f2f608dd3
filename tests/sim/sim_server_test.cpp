// The simulator over real sockets: what it records, its log-in flow and its built-in routes.
#include "sim/sim_server.h"
#include "text/gbk.h"
#include "web/cookie_ops.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace dropship::sim {
namespace {

using namespace std::chrono_literals;

// Sends raw bytes to the server and returns everything it answers until it closes.
std::string exchangeRaw(std::uint16_t port, const std::string& bytes) {
    // Connects to the loopback port, sends the bytes, and reads until the server closes. If
    // connecting or sending fails, it returns an empty string.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE in the test process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
        ::shutdown(fd, SHUT_WR) == 0) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

// The body is everything after the first blank line; an answer without one gives an empty body.
std::string bodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

class SimServerTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    SimServer server;
    CookieStore store;
    // The client holds the store, so store is declared first and is therefore constructed before
    // the client.
    CurlHttpClient client{store};
};

TEST_F(SimServerTest, RecordsRequestsExactlyAsReceived) {
    const std::string head = "POST /echo?a=1&b=%D5%C5 HTTP/1.1\r\nHost: trade.sim.localhost:1234\r\n"
                             "X-Odd:  spaced value \r\ncookie: a=1; sid=xyz\r\nContent-Length: 5";
    // The length 10 keeps the embedded NULs: 4 bytes of "\r\n\r\n" plus 6 body bytes, one more
    // than Content-Length. The check on the body shows that the extra byte is not taken.
    const std::string answer = exchangeRaw(server.port(), head + std::string("\r\n\r\nab\0cd\0", 10));
    ASSERT_EQ(server.requests().size(), 1u);
    const Request r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/echo?a=1&b=%D5%C5");
    EXPECT_EQ(r.path, "/echo");
    EXPECT_EQ(r.query, "a=1&b=%D5%C5");
    // The query parameter is percent-decoded to raw bytes, with no character-set conversion.
    EXPECT_EQ(r.queryParam("b"), "\xD5\xC5");
    // The port is stripped from the Host header.
    EXPECT_EQ(r.host, "trade.sim.localhost");
    // The header block is the raw text after the request line, unchanged, including the doubled
    // space and the trailing space.
    EXPECT_EQ(r.headerBlock, head.substr(head.find("\r\n") + 2));
    ASSERT_EQ(r.headers.size(), 4u);
    // The value is trimmed at both ends, and the header name keeps its case.
    EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"X-Odd", "spaced value"}));
    EXPECT_EQ(r.cookie("sid"), "xyz");
    // Header lookup ignores case.
    EXPECT_EQ(r.header("content-length"), "5");
    EXPECT_EQ(r.body, std::string("ab\0cd", 5));
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_NE(answer.find("\r\nContent-Length: "), std::string::npos);
    // The echo route answers with method and target (no version), the header block, a blank line
    // and the body.
    EXPECT_EQ(bodyOf(answer), "POST " + r.target + "\r\n" + r.headerBlock + "\r\n\r\n" + r.body);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SimServerTest, MalformedOrCutRequestsAreDropped) {
    // Three requests are dropped: one with no valid request line, one with a Content-Length that
    // is not a number, and one whose body is shorter than its Content-Length. None gets an answer
    // and none is recorded.
    EXPECT_EQ(exchangeRaw(server.port(), "GARBAGE\r\n\r\n"), "");
    EXPECT_EQ(exchangeRaw(server.port(), "POST /echo HTTP/1.1\r\nContent-Length: x\r\n\r\n"), "");
    EXPECT_EQ(exchangeRaw(server.port(), "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort"), "");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SimServerTest, LoginFlowSetsCookiesAndOpensProtectedRoutes) {
    server.route("GET", "/trade/private.htm", [](const Request&) { return htmlPage("private"); });
    const std::string trade = server.origin("trade");
    const std::string seller = server.origin("seller");

    // A protected route reached without a session serves the log-in form, with a field that
    // carries the path to return to.
    const std::string loginForm = client.httpRequest(trade + "/trade/private.htm");
    EXPECT_NE(loginForm.find("action=\"/login\""), std::string::npos);
    EXPECT_NE(loginForm.find("value=\"/trade/private.htm\""), std::string::npos);
    // Pages are GBK, so expected texts are converted before searching.
    EXPECT_NE(loginForm.find(utf8ToGbk("会员登录")), std::string::npos);
    EXPECT_NE(client.httpRequest(seller + "/seller_admin.htm").find("name=\"password\""), std::string::npos);

    // The user name is sent percent-encoded, and the workbench shows it back as the GBK account
    // checked below.
    const std::string workbench =
        client.httpRequest(seller + "/login", HttpMethod::Post, "user=%D5%C5%C8%FD&password=secret");
    EXPECT_NE(workbench.find(utf8ToGbk("卖家中心")), std::string::npos);
    EXPECT_NE(workbench.find("<span id=\"account\">" + utf8ToGbk("张三") + "</span>"), std::string::npos);

    // The marketplace's cookies in the order they were set; the wholesale session beside them.
    std::vector<Cookie> marketplace;
    std::vector<Cookie> wholesale;
    for (const Cookie& cookie : store.all())
        (cookie.domain == ".sim.localhost" ? marketplace : wholesale).push_back(cookie);
    ASSERT_EQ(marketplace.size(), 3u);
    EXPECT_EQ(marketplace[0].name, "cookie2");
    EXPECT_TRUE(marketplace[0].httpOnly);
    EXPECT_EQ(marketplace[1].name, "_nk_");
    EXPECT_EQ(marketplace[1].value, "%5Cu5F20%5Cu4E09");
    EXPECT_FALSE(marketplace[1].httpOnly);
    EXPECT_EQ(marketplace[2].name, "tracknick");
    // The single sign-on: the same session on the wholesale site's own domain.
    ASSERT_EQ(wholesale.size(), 1u);
    EXPECT_EQ(wholesale[0].name, "cookie2");
    EXPECT_EQ(wholesale[0].domain, ".sim1688.localhost");
    // The wholesale cookie carries the same session value as the marketplace one; this is the
    // single sign-on.
    EXPECT_EQ(wholesale[0].value, marketplace[0].value);
    EXPECT_TRUE(wholesale[0].httpOnly);

    EXPECT_EQ(client.httpRequest(trade + "/trade/private.htm"), "private");
    const auto recorded = server.requests();
    // loggedIn and accountOf judge a recorded request by the session it carried.
    EXPECT_TRUE(server.loggedIn(recorded.back()));
    EXPECT_EQ(server.accountOf(recorded.back()), utf8ToGbk("张三"));
    // The client follows the redirect after the POST, so the second-to-last recorded request is
    // the redirect target.
    EXPECT_EQ(recorded[recorded.size() - 2].target, "/seller_admin.htm"); // the redirect after the POST

    client.httpRequest(seller + "/logout");
    // Log-out leaves no cookies for the marketplace domain in the store, and the protected page is
    // closed again.
    EXPECT_EQ(readCookies(store, "sim.localhost"), "");
    EXPECT_NE(client.httpRequest(trade + "/trade/private.htm"), "private");
}

TEST_F(SimServerTest, LoginKeepsToLocalRedirectsOnly) {
    server.route("GET", "/back", [](const Request&) { return htmlPage("back"); });
    const std::string seller = server.origin("seller");
    // A redirect field holding a local path is followed after log-in.
    EXPECT_EQ(client.httpRequest(seller + "/login", HttpMethod::Post, "user=a&password=b&redirect=%2Fback"),
              "back");
    // A value starting with "//" points to another host; it is ignored, and the log-in lands on
    // the workbench.
    const std::string offsite = client.httpRequest(seller + "/login", HttpMethod::Post,
                                                   "user=a&password=b&redirect=%2F%2Fevil.localhost%2F");
    EXPECT_NE(offsite.find("id=\"workbench\""), std::string::npos);
}

TEST_F(SimServerTest, OnlyKnownAccountsLogInOnceAccountsAreAdded) {
    const std::string seller = server.origin("seller");
    // With no accounts added, an empty password still fails.
    EXPECT_NE(client.httpRequest(seller + "/login", HttpMethod::Post, "user=a&password=")
                  .find(utf8ToGbk("账户名或密码错误")),
              std::string::npos);
    // Once an account exists, only its exact user and password log in; the failed attempts leave
    // the store empty.
    server.addAccount("tb1", "pw");
    EXPECT_NE(
        client.httpRequest(seller + "/login", HttpMethod::Post, "user=other&password=pw").find("login-error"),
        std::string::npos);
    EXPECT_TRUE(store.all().empty());
    EXPECT_NE(client.httpRequest(seller + "/login", HttpMethod::Post, "user=tb1&password=pw")
                  .find("id=\"workbench\""),
              std::string::npos);
    // An ASCII account name goes into _nk_ unchanged.
    EXPECT_NE(readCookies(store, "sim.localhost").find("_nk_=tb1"), std::string::npos);
}

struct NickCase {
    std::string account; // UTF-8
    std::string cookie;
};

class NickCookieValueTest : public testing::TestWithParam<NickCase> {};

TEST_P(NickCookieValueTest, EscapesAsTheMarketplaceWritesIt) {
    // The function takes GBK bytes. ASCII letters and digits pass through, while underscore and
    // space are percent-escaped. Each non-ASCII character becomes "%5Cu" with four hex digits, and
    // an empty name stays empty.
    EXPECT_EQ(nickCookieValue(utf8ToGbk(GetParam().account)), GetParam().cookie);
}

INSTANTIATE_TEST_SUITE_P(Accounts, NickCookieValueTest,
                         testing::Values(NickCase{"张三", "%5Cu5F20%5Cu4E09"}, NickCase{"tb123", "tb123"},
                                         NickCase{"a_b c", "a%5Fb%20c"},
                                         NickCase{"小店ab", "%5Cu5C0F%5Cu5E97ab"}, NickCase{"", ""}));

TEST_F(SimServerTest, StopEndsADelayedAnswerAtOnce) {
    // The caller blocks on a 10-second delay in its own thread. The loop waits until the server
    // has recorded that request, so stop() lands in the middle of the delay.
    std::thread caller([this] { client.httpRequest(server.origin("seller") + "/delay?ms=10000"); });
    while (server.requests().empty())
        std::this_thread::sleep_for(5ms);
    const auto start = std::chrono::steady_clock::now();
    server.stop();
    // Stopping must cut the delay short instead of waiting it out; join() then proves the caller's
    // request returned.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    caller.join();
}

TEST_F(SimServerTest, UnknownPathsAnswer404AndRoutesMayBeReplaced) {
    const std::string seller = server.origin("seller");
    EXPECT_EQ(client.httpRequest(seller + "/nope"), "<html><body>404</body></html>");
    server.route(
        "GET", "/nope", [](const Request&) { return htmlPage("one"); }, false);
    // A second route for the same method and path replaces the first.
    server.route(
        "GET", "/nope", [](const Request&) { return htmlPage("two"); }, false);
    EXPECT_EQ(client.httpRequest(seller + "/nope"), "two");
    server.route(
        "GET", "/throws", [](const Request&) -> Response { throw std::runtime_error("x"); }, false);
    // A handler that throws is answered with a 500 page, and the server keeps serving.
    EXPECT_EQ(client.httpRequest(seller + "/throws"), "<html><body>500</body></html>");
    // The built-in /status route answers with the code it is given.
    EXPECT_EQ(client.httpRequest(seller + "/status?code=403"), "status 403");
}

// Two shops behind one log-in form: each account's routes answer its own sessions only, the routes
// of nobody in particular answer the rest, and a request without a session gets the log-in page.
TEST_F(SimServerTest, RoutesOfAnAccountAnswerOnlyItsSessions) {
    // Each handler keeps its own copy of the text.
    const auto answering = [](std::string text) { return [text](const Request&) { return htmlPage(text); }; };
    server.route("GET", "/shop", answering("everyone"));
    {
        // Routes added while an AccountRoutes object is alive belong to that account. The later
        // /after route shows that once the scope ends, routes are everyone's again.
        AccountRoutes shopA(server, "shopa");
        server.route("GET", "/shop", answering("a"));
        // The method "*" matches any method; the POST further down reaches this route.
        server.route("*", "/only-a", answering("a only"));
    }
    {
        AccountRoutes shopB(server, "shopb");
        server.route("GET", "/shop", answering("b"));
    }
    server.route("GET", "/after", answering("after the scopes"));
    const std::string trade = server.origin("trade");
    // Without a session, even a route for everyone gives the log-in form.
    EXPECT_NE(client.httpRequest(trade + "/shop").find("action=\"/login\""), std::string::npos);
    // /only-a has no route for everyone, so without a session it answers 404 rather than the
    // log-in form.
    EXPECT_EQ(client.httpRequest(trade + "/only-a"), "<html><body>404</body></html>");

    const struct {
        const char* user;
        const char* shop;
        const char* onlyA;
    } cases[] = {{"shopa", "a", "a only"},
                 {"shopb", "b", "<html><body>404</body></html>"},
                 {"shopc", "everyone", "<html><body>404</body></html>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // A fresh store for each user keeps one user's session from carrying into the next.
        CookieStore cookies;
        CurlHttpClient http(cookies);
        http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post,
                         std::string("user=") + c.user + "&password=pw");
        // shopc owns no routes, so its /shop request falls to the route for everyone.
        EXPECT_EQ(http.httpRequest(trade + "/shop"), c.shop);
        EXPECT_EQ(http.httpRequest(trade + "/only-a", HttpMethod::Post, "x=1"), c.onlyA);
        EXPECT_EQ(http.httpRequest(trade + "/after"), "after the scopes");
    }
}

TEST_F(SimServerTest, EndpointsNameEveryRoleOnThisServer) {
    const Endpoints e = server.endpoints();
    const std::string port = ":" + std::to_string(server.port());
    EXPECT_EQ(e.sellerWorkbench, "http://seller.sim.localhost" + port);
    EXPECT_EQ(e.sellerTrade, server.origin("trade"));
    EXPECT_EQ(e.buyerTrade, "http://buyertrade.sim.localhost" + port);
    EXPECT_EQ(e.logisticsTrace, "http://trace.sim.localhost" + port);
    EXPECT_EQ(e.consign, "http://wuliu.sim.localhost" + port);
    // The wholesale host's cookie domain is the marketplace domain with "1688" after its first
    // label.
    EXPECT_EQ(e.wholesaleTrade, "http://wholesale.sim1688.localhost" + port); // a cookie domain of its own
    EXPECT_EQ(e.cookieDomain, "sim.localhost");
    // Each role's host name reaches this same server.
    for (const std::string& origin : {e.sellerWorkbench, e.buyerTrade, e.logisticsTrace, e.wholesaleTrade})
        EXPECT_EQ(client.httpRequest(origin + "/zero-bytes").size(), 9u) << origin;
}

TEST_F(SimServerTest, TheWholesaleSiteSharesTheSessionOnlyThroughTheSignOnHop) {
    server.route("GET", "/order/private.htm", [](const Request&) { return htmlPage("private"); });
    const std::string wholesale = server.endpoints().wholesaleTrade;
    // A session on the marketplace's domain alone does not reach the wholesale host.
    const std::string token = server.createSession("a");
    ASSERT_TRUE(store.set({"cookie2", token, ".sim.localhost", "/", false, true}, CookieStore::Source::Http));
    EXPECT_NE(client.httpRequest(wholesale + "/order/private.htm"), "private");

    // Logging in also makes the sign-on hop, which sets the wholesale cookie.
    client.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=a&password=b");
    EXPECT_EQ(client.httpRequest(wholesale + "/order/private.htm"), "private");
    const auto requests = server.requests();
    // The last three requests are the /sso hop, the return to the workbench, and the private page.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 3].host, "wholesale.sim1688.localhost");
    EXPECT_EQ(requests[requests.size() - 3].path, "/sso");
    EXPECT_EQ(requests[requests.size() - 2].host, "seller.sim.localhost"); // back where the log-in leads
    EXPECT_EQ(requests[requests.size() - 2].path, "/seller_admin.htm");

    // The hop goes back to the simulator's marketplace hosts only.
    for (const std::string& back :
         std::vector<std::string>{"http://evil.localhost/", "http://seller.sim.localhost.evil.localhost:1/",
                                  "https://seller.sim.localhost:" + std::to_string(server.port()) + "/x"}) {
        // Three return addresses are tried: another host, a host that only begins with the
        // marketplace's name, and an https address. Each one is refused and sent to the workbench
        // path.
        const std::string answer =
            exchangeRaw(server.port(), "GET /sso?token=t&back=" + back +
                                           " HTTP/1.1\r\nHost: wholesale.sim1688.localhost\r\n\r\n");
        EXPECT_NE(answer.find("Location: /seller_admin.htm\r\n"), std::string::npos) << back;
    }
}

TEST(SimServerDomain, OtherCookieDomain) {
    // With another cookie domain, the wholesale domain is derived the same way; this server's
    // wholesale domain is ".shop1688.localhost".
    SimServer server("shop.localhost");
    ASSERT_TRUE(server.start());
    CookieStore store;
    CurlHttpClient client(store);
    client.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=x&password=y");
    std::vector<std::string> domains;
    for (const Cookie& cookie : store.all())
        domains.push_back(cookie.domain);
    // The domains are sorted, so the check covers only the three marketplace cookies and the one
    // wholesale cookie, not the order they were set.
    std::sort(domains.begin(), domains.end());
    EXPECT_EQ(domains, (std::vector<std::string>{".shop.localhost", ".shop.localhost", ".shop.localhost",
                                                 ".shop1688.localhost"}));
    EXPECT_EQ(server.endpoints().cookieDomain, "shop.localhost");
}

} // namespace
} // namespace dropship::sim
