#pragma once
// A simulator on a free loopback port, one shared cookie store and a client whose time-outs, stall
// limit and cookie expiries run on a manual clock: they pass only when a test moves the clock.

#include "clock/manual_clock.h"
#include "sim/sim_server.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <gtest/gtest.h>
#include <thread>

namespace dropship {

class SimFixture : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override { server.stop(); }

    std::string seller() const { return server.origin("seller"); }
    std::string trade() const { return server.origin("trade"); }
    std::string sellerHost() const {
        return "seller." + server.cookieDomain() + ":" + std::to_string(server.port());
    }
    std::string lastHeaderBlock() const {
        const auto recorded = server.requests();
        return recorded.empty() ? std::string() : recorded.back().headerBlock;
    }

    // Waits until the simulator has received count requests in all.
    void awaitRequests(std::size_t count) const {
        while (server.requests().size() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    static CurlHttpClientOptions onClock(ManualClock& clock,
                                         std::chrono::seconds stall = std::chrono::seconds(60)) {
        CurlHttpClientOptions options;
        options.stallTimeout = stall;
        options.clock = &clock;
        return options;
    }

    sim::SimServer server;
    ManualClock clock;
    CookieStore store{clock};
    CurlHttpClient client{store, onClock(clock)};
};

} // namespace dropship
