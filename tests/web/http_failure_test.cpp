// What the client makes of a server that misbehaves (the simulator's fault switches, over real
// sockets): each failure is told apart, in the words a job shows the user, by both operations.
#include "sim_fixture.h"

#include <thread>

namespace dropship {
namespace {

using namespace std::chrono_literals;
using Kind = sim::Fault::Kind;

struct FailureCase {
    const char* name;
    sim::Fault fault;
    HttpFailure failure;
    const char* text; // httpFailureText
    int status;
};

class HttpFailures : public SimFixture, public testing::WithParamInterface<std::tuple<FailureCase, bool>> {
  protected:
    HttpAnswer exchange(const std::string& url) {
        return std::get<1>(GetParam()) ? client.httpExchangeTimed(url, HttpMethod::Get, {}, 60, {})
                                       : client.httpExchange(url, HttpMethod::Get, {}, {});
    }
};

TEST_P(HttpFailures, AreToldApartAndGiveNoBody) {
    const FailureCase& c = std::get<0>(GetParam());
    server.setFault("/echo", c.fault);
    const HttpAnswer answer = exchange(seller() + "/echo?padding=" + std::string(200, 'x'));
    EXPECT_EQ(answer.failure, c.failure);
    EXPECT_EQ(httpFailureText(answer), c.text);
    EXPECT_EQ(answer.status, c.status);
    if (c.failure == HttpFailure::ErrorStatus)
        EXPECT_EQ(answer.body, "<html><body>error " + std::to_string(c.status) + "</body></html>");
    else
        EXPECT_EQ(answer.body, "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HttpFailures,
    testing::Combine(testing::Values(FailureCase{"ResetBeforeAnyByte",
                                                 {.kind = Kind::ResetAfterBytes},
                                                 HttpFailure::ConnectionReset,
                                                 "网络错误：连接被重置",
                                                 0},
                                     // The status line has come; the rest of the head has not.
                                     FailureCase{"ResetInsideTheHead",
                                                 {.kind = Kind::ResetAfterBytes, .bytes = 30},
                                                 HttpFailure::ConnectionReset,
                                                 "网络错误：连接被重置",
                                                 200},
                                     FailureCase{"ResetInsideTheBody",
                                                 {.kind = Kind::ResetAfterBytes, .bytes = 250},
                                                 HttpFailure::ConnectionReset,
                                                 "网络错误：连接被重置",
                                                 200},
                                     FailureCase{"ServerError",
                                                 {.kind = Kind::Status, .status = 500},
                                                 HttpFailure::ErrorStatus,
                                                 "服务器错误 500",
                                                 500},
                                     FailureCase{"NotFound",
                                                 {.kind = Kind::Status, .status = 404},
                                                 HttpFailure::ErrorStatus,
                                                 "服务器错误 404",
                                                 404},
                                     FailureCase{"BodyShorterThanItsLength",
                                                 {.kind = Kind::Truncated, .bytes = 40},
                                                 HttpFailure::Incomplete,
                                                 "回答不完整",
                                                 200},
                                     FailureCase{"RedirectLoop",
                                                 {.kind = Kind::RedirectLoop},
                                                 HttpFailure::TooManyRedirects,
                                                 "网络错误：重定向次数过多",
                                                 302}),
                     testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Timed" : "Plain");
    });

// Faults the transfer cannot see: the answer comes whole as far as HTTP can tell, and only its
// reader can find it wanting.
TEST_F(SimFixture, ATruncatedBodyWithARightLengthAndGarbageComeThroughAsAnswers) {
    server.setFault("/echo", {.kind = Kind::Truncated, .bytes = 12, .lengthOfSentBytes = true});
    HttpAnswer answer = client.httpExchange(seller() + "/echo", HttpMethod::Get, {}, {});
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.body, "GET /echo\r\nH");

    server.setFault("/echo", {.kind = Kind::Garbage});
    answer = client.httpExchange(seller() + "/echo", HttpMethod::Get, {}, {});
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.body.size(), 2u << 20);
    EXPECT_NE(answer.body.find('\0'), std::string::npos);
}

TEST_F(SimFixture, AFaultForTheNextRequestsClearsItself) {
    server.setFault("/echo", {.kind = Kind::Status, .status = 503, .times = 2});
    for (const int expected : {503, 503, 200, 200})
        EXPECT_EQ(client.httpExchange(seller() + "/echo", HttpMethod::Get, {}, {}).status, expected);
    // A redirect loop with a count: every hop is a request, so two hops and the third gets through.
    server.setFault("/echo", {.kind = Kind::RedirectLoop, .times = 2});
    const HttpAnswer answer = client.httpExchange(seller() + "/echo", HttpMethod::Get, {}, {});
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(server.requests().size(), 7u);
}

// An answer that drips a byte at a time never stalls, but it does not hold a request past its
// deadline (on the client's clock): the timed request's time-out, and for the plain request the
// same 60 s.
class DripTest : public SimFixture, public testing::WithParamInterface<bool> {};

TEST_P(DripTest, EndsAtTheDeadline) {
    const bool timed = GetParam();
    server.setFault("/echo", {.kind = Kind::Drip, .interval = 5ms});
    HttpAnswer answer{"unset"};
    std::thread caller([&] {
        const std::string url = seller() + "/echo";
        answer = timed ? client.httpExchangeTimed(url, HttpMethod::Get, {}, 30, {})
                       : client.httpExchange(url, HttpMethod::Get, {}, {});
    });
    awaitRequests(1);
    clock.advance(timed ? 29s : 59s);
    std::this_thread::sleep_for(300ms); // bytes keep coming: neither the stall limit nor the deadline ends it
    EXPECT_EQ(answer.body, "unset");
    clock.advance(1s);
    caller.join();
    EXPECT_EQ(answer.failure, HttpFailure::TimedOut);
    EXPECT_EQ(httpFailureText(answer), "网络错误：超时，没有在限定时间内收到完整的回答");
    EXPECT_EQ(answer.body, "");
    if (timed) {
        EXPECT_EQ(client.httpRequestTimed(seller() + "/delay?ms=0", HttpMethod::Get, {}, 1), "late");
    }
}

// A stop ends a dripping answer at once; the clock stands still, so nothing else could.
TEST_P(DripTest, AStopEndsItAtOnce) {
    const bool timed = GetParam();
    server.setFault("/echo", {.kind = Kind::Drip, .interval = 5ms});
    std::stop_source stopper;
    HttpAnswer answer{"unset"};
    std::thread caller([&] {
        const std::string url = seller() + "/echo";
        answer = timed ? client.httpExchangeTimed(url, HttpMethod::Get, {}, 30, stopper.get_token())
                       : client.httpExchange(url, HttpMethod::Get, {}, stopper.get_token());
    });
    awaitRequests(1);
    std::this_thread::sleep_for(50ms);
    stopper.request_stop();
    caller.join();
    EXPECT_EQ(answer.failure, HttpFailure::Stopped);
    EXPECT_EQ(answer.body, "");
}

INSTANTIATE_TEST_SUITE_P(Operations, DripTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Timed" : "Plain"; });

} // namespace
} // namespace dropship
