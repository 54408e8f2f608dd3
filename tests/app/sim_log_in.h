#pragma once
// Window tests that talk to the simulator: the program logged in through its own HTTP client, as
// the log-in page's form would post it.

#include "app/application.h"
#include "sim/sim_server.h"
#include "web/cookie_store.h"
#include "web/http_client.h"

#include <QTest>

namespace dropship::test {

inline void logInOverHttp(Application& app, const sim::SimServer& server,
                          const std::string& user = "seller") {
    app.http()->httpRequest(server.origin("seller") + "/login", HttpMethod::Post,
                            "user=" + user + "&password=secret");
    bool loggedIn = false;
    for (const Cookie& cookie : app.cookies().all())
        loggedIn = loggedIn || cookie.name == "cookie2";
    QVERIFY2(loggedIn, "the simulator's log-in gave no session cookie");
}

} // namespace dropship::test
