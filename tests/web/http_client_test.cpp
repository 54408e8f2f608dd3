// The libcurl client against the simulator over real sockets.
#include "sim_fixture.h"
#include "text/gbk.h"

#include <chrono>
#include <thread>

namespace dropship {
namespace {

using namespace std::chrono_literals;

// The exact User-Agent line of a plain request; the timed operation sends its own agent and Accept
// lines below.
constexpr const char* kPlainAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";
constexpr const char* kTimedAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)\r\n";
constexpr const char* kTimedAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

// One request shape: which operation is used, what is sent, and what the simulator must record.
struct BlockCase {
    const char* name;
    bool timed;
    HttpMethod method;
    std::string pathAndQuery; // appended to the origin, host written in upper case to show the Referer
    std::string body;
    std::string expectedMethod;
    std::string expectedBody;
};

class HeaderBlockTest : public SimFixture, public testing::WithParamInterface<BlockCase> {};

// Everything after Host and User-Agent, as the request operation composes it.
std::string expectedRest(const BlockCase& c, const std::string& url) {
    // The Referer is the URL exactly as passed, upper-case host included, followed by
    // Accept-Language.
    const std::string referer = "Referer: " + url + "\r\nAccept-Language: zh-cn";
    const std::string formType = "\r\nContent-Type: application/x-www-form-urlencoded";
    const std::string length = "\r\nContent-Length: " + std::to_string(c.body.size());
    if (!c.timed)
        return std::string("Accept: */*\r\n") + referer + formType +
               (c.method == HttpMethod::Post ? length : "");
    // A timed GET has neither Content-Type nor Content-Length.
    if (c.method != HttpMethod::Post)
        return kTimedAccept + referer;
    // A timed POST with an empty body sends Content-Length: 0 but no Content-Type; with a body it
    // sends both. The text ends without a final CRLF, as the recorded block does.
    return kTimedAccept + referer + (c.body.empty() ? length : formType + length);
}

TEST_P(HeaderBlockTest, SendsTheBlockAndBodyExactly) {
    const BlockCase& c = GetParam();
    // Host holds the host in lower case with its port, even though the URL spells it in upper
    // case.
    const std::string host = "seller.sim.localhost:" + std::to_string(server.port());
    const std::string url = "http://SELLER.sim.localhost:" + std::to_string(server.port()) + c.pathAndQuery;
    // The timed operation gets a five-second time-out.
    const Bytes answer = c.timed ? client.httpRequestTimed(url, c.method, c.body, 5)
                                 : client.httpRequest(url, c.method, c.body);
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 1u);
    const sim::Request& r = recorded.front();
    EXPECT_EQ(r.method, c.expectedMethod);
    // An empty path is requested as /.
    EXPECT_EQ(r.target, c.pathAndQuery.empty() ? "/" : c.pathAndQuery);
    EXPECT_EQ(r.headerBlock,
              "Host: " + host + "\r\n" + (c.timed ? kTimedAgent : kPlainAgent) + expectedRest(c, url));
    EXPECT_EQ(r.body, c.expectedBody);
    // /echo answers with the request line, the header block, a blank line and the body, so the
    // answer must equal this rebuilt text.
    EXPECT_EQ(answer, r.method + " " + r.target + "\r\n" + r.headerBlock + "\r\n\r\n" + r.body);
}

// A GET body is never sent, and a NUL inside a POST body is sent and recorded whole.
INSTANTIATE_TEST_SUITE_P(
    Operations, HeaderBlockTest,
    testing::Values(BlockCase{"PlainGet", false, HttpMethod::Get, "/echo?Q=AbC&n=1", "ignored", "GET", ""},
                    BlockCase{"PlainPost", false, HttpMethod::Post, "/echo?x=1", "a=1&b=%D5%C5", "POST",
                              "a=1&b=%D5%C5"},
                    BlockCase{"PlainPostEmptyBody", false, HttpMethod::Post, "/echo", "", "POST", ""},
                    BlockCase{"TimedGet", true, HttpMethod::Get, "/echo?Q=AbC", "ignored", "GET", ""},
                    BlockCase{"TimedPost", true, HttpMethod::Post, "/echo?x=1", "a=1&b=2", "POST", "a=1&b=2"},
                    BlockCase{"TimedPostEmptyBody", true, HttpMethod::Post, "/echo", "", "POST", ""},
                    BlockCase{"PostBodyWithZeroByte", false, HttpMethod::Post, "/echo",
                              std::string("a\0b", 3), "POST", std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimFixture, UrlEndingAtTheHostRequestsTheRoot) {
    server.route(
        "GET", "/", [](const sim::Request&) { return sim::htmlPage("root"); }, false);
    // A URL with no path reaches the root for both operations.
    EXPECT_EQ(client.httpRequest(seller()), "root");
    EXPECT_EQ(client.httpRequestTimed(seller()), "root");
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].target, "/");
    // The timed request's Referer is the origin as passed, with no slash added.
    EXPECT_NE(recorded[1].headerBlock.find("Referer: " + seller() + "\r\n"), std::string::npos);
}

TEST_F(SimFixture, EmptyOrUnusableUrlSendsNothing) {
    EXPECT_EQ(client.httpRequest(""), "");
    EXPECT_EQ(client.httpRequestTimed(""), "");
    // A URL holding CR LF is not sent at all, so no header can be added through it.
    EXPECT_EQ(client.httpRequest(seller() + "/echo\r\nX-Injected: 1"), "");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SimFixture, ZeroBytesInTheAnswerComeBackWhole) {
    const Bytes answer = client.httpRequest(seller() + "/zero-bytes");
    // The 9-byte expected string is built with its length so its NUL bytes stay inside it.
    EXPECT_EQ(answer, std::string("ab\0cd\0\0ef", 9));
    EXPECT_EQ(client.httpRequestTimed(seller() + "/zero-bytes"), answer);
}

TEST_F(SimFixture, ErrorStatusBodyIsReturnedAndRefusedConnectionGivesNothing) {
    // An error status still returns the body the server sent.
    EXPECT_EQ(client.httpRequest(seller() + "/status?code=500"), "status 500");
    EXPECT_EQ(client.httpRequestTimed(seller() + "/nothing-here"), "<html><body>404</body></html>");
    const std::uint16_t port = server.port();
    // Once the server is stopped, the refused connection gives an empty answer for both
    // operations.
    server.stop();
    EXPECT_EQ(client.httpRequest("http://seller.sim.localhost:" + std::to_string(port) + "/echo"), "");
    EXPECT_EQ(client.httpRequestTimed("http://seller.sim.localhost:" + std::to_string(port) + "/echo"), "");
}

// %3F becomes ? in the redirect target, so the follow-up request is /echo?after.
TEST_F(SimFixture, RedirectSetsACookieThatLaterRequestsCarry) {
    const Bytes answer =
        client.httpRequest(seller() + "/redirect-set-cookie?name=sid&value=abc&to=/echo%3Fafter");
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].target, "/echo?after");
    // The cookie from the redirect answer is stored before the redirect is followed, and it rides
    // on the second request.
    EXPECT_EQ(recorded[1].cookie("sid"), "abc");
    EXPECT_NE(answer.find("GET /echo?after"), std::string::npos);

    const auto cookies = store.all();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "sid");
    EXPECT_EQ(cookies[0].domain, ".sim.localhost");

    server.clearRequests();
    client.httpRequestTimed(trade() + "/echo", HttpMethod::Post, "k=v");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string block = server.requests()[0].headerBlock;
    // Cookie comes right after User-Agent and before Accept, and Content-Length 3 is the size of
    // k=v.
    EXPECT_EQ(block,
              "Host: trade.sim.localhost:" + std::to_string(server.port()) + "\r\n" + kTimedAgent +
                  "Cookie: sid=abc\r\n" + kTimedAccept + "Referer: " + trade() +
                  "/echo\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 3");
}

TEST_F(SimFixture, PostRedirectedContinuesAsGetWithoutBody) {
    server.route(
        "POST", "/form", [](const sim::Request&) { return sim::redirectTo("/echo"); }, false);
    const Bytes answer = client.httpRequestTimed(seller() + "/form", HttpMethod::Post, "a=1");
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2u);
    // A POST answered by a redirect continues as GET, with no body and no Content-Length.
    EXPECT_EQ(recorded[1].method, "GET");
    EXPECT_EQ(recorded[1].body, "");
    EXPECT_EQ(recorded[1].header("Content-Length"), "");
    EXPECT_NE(answer.find("GET /echo"), std::string::npos);
}

// The time-out passes on the client's clock; the answer that comes later is dropped.
TEST_F(SimFixture, TimeOutAnswersTheTimeOutText) {
    Bytes answer = "unset";
    // The time-out is 5 s, while the delay route would answer only after 20 s.
    std::thread caller(
        [&] { answer = client.httpRequestTimed(seller() + "/delay?ms=20000", HttpMethod::Get, {}, 5); });
    awaitRequests(1);
    // One millisecond short of the time-out, the call is still waiting.
    clock.advance(4999ms);
    EXPECT_EQ(answer, "unset");
    clock.advance(1ms);
    caller.join();
    EXPECT_EQ(
        answer,
        utf8ToGbk(
            "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时＂值设置长一些。"));
    EXPECT_EQ(answer, timedOutAnswer());
    // A fresh request gets its own answer, "late" being the delay route's body; nothing from the
    // abandoned request is mixed in.
    EXPECT_EQ(client.httpRequestTimed(seller() + "/delay?ms=10", HttpMethod::Get, {}, 1), "late");
}

// Stall limit and time-out both a minute: the stall limit gives the transfer up and the worker
// reports first, but the deadline has passed as well, so the answer is the time-out text.
TEST_F(SimFixture, DeadlineWinsOverTheStallLimit) {
    // Run with both 60 and 30 seconds so the result does not hang on one value.
    for (const int timeoutSeconds : {60, 30}) {
        server.clearRequests();
        // onClock's second argument is the stall limit, set here equal to the time-out.
        CurlHttpClient sameLimits(store, onClock(clock, std::chrono::seconds(timeoutSeconds)));
        Bytes answer = "unset";
        clock.holdSleepers(true);
        std::thread caller([&] {
            answer = sameLimits.httpRequestTimed(seller() + "/delay?ms=20000", HttpMethod::Get, {},
                                                 timeoutSeconds);
        });
        awaitRequests(1);
        clock.advance(std::chrono::seconds(timeoutSeconds));
        caller.join(); // woken by the worker, which the stall limit ended
        clock.holdSleepers(false);
        EXPECT_EQ(answer, timedOutAnswer()) << timeoutSeconds;
    }
}

// A blank in a URL is escaped on the request line; the Referer carries the URL as passed.
TEST_F(SimFixture, BlankInTheUrlIsEscapedOnTheRequestLineOnly) {
    const std::string url = seller() + "/echo?id=12 34";
    EXPECT_NE(client.httpRequest(url), "");
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 1u);
    // The blank becomes %20 on the request line.
    EXPECT_EQ(recorded[0].target, "/echo?id=12%2034");
    EXPECT_EQ(recorded[0].header("Referer"), url);
}

// The stall limit (10 s here) on the client's clock: a server that accepts but never answers does
// not hold either operation for ever, a stall shorter than the time-out ends a timed request with an
// empty answer before its deadline, and an answer that comes within the limit is kept.
struct StallCase {
    // answerDelayMs is how long the delay route waits, and advance is how far the clock is moved.
    const char* name;
    bool timed;
    int answerDelayMs;
    std::chrono::seconds advance;
    const char* expected;
};

class StallTest : public SimFixture, public testing::WithParamInterface<StallCase> {};

TEST_P(StallTest, StallLimitOnTheClock) {
    const StallCase& c = GetParam();
    CurlHttpClient impatient(store, onClock(clock, std::chrono::seconds(10)));
    const std::string url = seller() + "/delay?ms=" + std::to_string(c.answerDelayMs);
    Bytes answer = "unset";
    // Either a plain request or a timed one with a 60 s deadline, both under a 10 s stall limit.
    std::thread caller([&] {
        answer =
            c.timed ? impatient.httpRequestTimed(url, HttpMethod::Get, {}, 60) : impatient.httpRequest(url);
    });
    awaitRequests(1);
    clock.advance(c.advance);
    caller.join();
    EXPECT_EQ(answer, c.expected);
}

// The timed case ends empty, not with the time-out text, because the stall ended it before its
// deadline. In the last case the answer arrives while the clock is still below the limit.
INSTANTIATE_TEST_SUITE_P(Cases, StallTest,
                         testing::Values(StallCase{"SilentServerIsGivenUp", false, 20000, 10s, ""},
                                         StallCase{"TimedRequestGivenUpBeforeItsDeadline", true, 20000, 10s,
                                                   ""},
                                         StallCase{"AnswerWithinTheLimitIsKept", false, 1500, 9s, "late"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop request ends a slow transfer at once, for both operations.
class StopTest : public SimFixture, public testing::WithParamInterface<bool> {};

TEST_P(StopTest, StopAbortsASlowRequestAtOnce) {
    const bool timed = GetParam();
    std::stop_source stopper;
    Bytes answer = "unset";
    std::thread caller([&] {
        const std::string url = seller() + "/delay?ms=10000";
        answer = timed ? client.httpRequestTimed(url, HttpMethod::Get, {}, 60, stopper.get_token())
                       : client.httpRequest(url, HttpMethod::Get, {}, stopper.get_token());
    });
    awaitRequests(1);
    stopper.request_stop();
    caller.join();
    // Neither time-out nor stall can pass (the clock stands still): only the stop ended the wait,
    // before the answer "late" came.
    EXPECT_EQ(answer, "");
    // A token that is already stopped gives an empty answer even for a route that answers at once.
    EXPECT_EQ(client.httpRequest(seller() + "/zero-bytes", HttpMethod::Get, {}, stopper.get_token()), "");
}

INSTANTIATE_TEST_SUITE_P(Operations, StopTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Timed" : "Plain"; });

TEST_F(SimFixture, ThreadsShareOneCookieStore) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 5; ++i)
                client.httpRequest(server.origin(t % 2 ? "trade" : "seller") + "/set-cookie?name=c" +
                                   std::to_string(t) + "&value=" + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    // Every set replaces the cookie of the same name, so four remain, each last written as 4.
    EXPECT_EQ(store.all().size(), static_cast<std::size_t>(kThreads));

    server.clearRequests();
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            if (t % 2)
                client.httpRequestTimed(server.origin("buyertrade") + "/echo");
            else
                client.httpRequest(server.origin("wholesale") + "/echo");
        });
    for (auto& thread : threads)
        thread.join();
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kThreads));
    // Every recorded request must carry all four cookies with their final value.
    for (const sim::Request& r : recorded)
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(r.cookie("c" + std::to_string(t)), "4") << r.headerBlock;
}

} // namespace
} // namespace dropship
