#pragma once
// A small marketplace simulator: a real HTTP/1.1 server on loopback that tests start in-process on
// a free port and the demo runs as `dropship-sim`. Several host names under one cookie domain
// ("seller.sim.localhost", "trade.sim.localhost", ...) all reach it, because names under
// ".localhost" resolve to 127.0.0.1 in libcurl and Chromium without resolver set-up.
//
// Include as "sim/sim_server.h"; link dropship_sim. Route files under sim/routes/*.cpp are compiled
// into the library automatically.
//
// Behaviour:
// - One thread per connection; every answer carries Content-Length and "Connection: close".
//   Request bodies are read by Content-Length (no chunked uploads).
// - Every request is recorded (method, target, header lines exactly as received, body) before it is
//   routed, so tests can compare what a client really sent byte for byte.
// - Routes are matched on method and path (query excluded). Method "*" matches any method. A route
//   registered later for the same method and path replaces the earlier one. No route: 404.
// - Log-in: GET /login shows a GBK form that POSTs "user" and "password" to /login. A good POST
//   sets the HttpOnly session cookie "cookie2", the account cookie "_nk_" and "tracknick" (all
//   Domain=.<cookieDomain>; Path=/) and answers 302 to the wholesale site's GET /sso, which sets the
//   same session as "cookie2" on the wholesale cookie domain (a single sign-on, see
//   simulatorWholesaleDomain) and answers 302 back to /seller_admin.htm (or the form's redirect) on
//   the host that took the log-in. A route registered with requiresLogin answers the log-in page to
//   a request without a valid session cookie; /logout ends the session on both domains.
//   Without accounts added, any non-empty user with a non-empty password logs in. Routes of one
//   account (AccountRoutes) give each account its own shop.
// - Built-in routes (no log-in needed unless said), see builtin_routes.h for their query parameters:
//   /echo, /delay, /redirect-set-cookie, /zero-bytes, /set-cookie, /set-httponly, /delete-cookie,
//   /logout, /sso; and /seller_admin.htm (log-in required: the seller workbench page); the session
//   switch /sim/session (see builtin_routes.h).
// - Faults: a path can be made to misbehave on demand (setFault), for the requests of any host and
//   method, logged in or not; the requests are recorded all the same. The program's own switch is
//   the route /sim/fault (see builtin_routes.h).

#include "web/endpoints.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dropship::sim {

struct Request {
    std::string method;
    std::string target;                                       // as on the request line
    std::string path;                                         // target before "?"
    std::string query;                                        // target after "?", without it
    std::string host;                                         // Host header without port
    std::vector<std::pair<std::string, std::string>> headers; // in order as received
    // The header lines exactly as received, CRLF-separated, without the request line and the final
    // empty line.
    std::string headerBlock;
    std::string body;

    // Value of the named cookie of the Cookie header(s), empty when absent.
    std::string cookie(std::string_view name) const;
    // Value of the first header with that name (case-insensitive), empty when absent.
    std::string header(std::string_view name) const;
    // Value of a query parameter, percent-decoded (also "+" to blank), empty when absent.
    std::string queryParam(std::string_view name) const;
    // Value of a form field of an application/x-www-form-urlencoded body, percent-decoded.
    std::string formParam(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string contentType = "text/html; charset=GBK";
    std::vector<std::pair<std::string, std::string>> headers; // extra, e.g. Set-Cookie, Location
    std::string body;
    std::chrono::milliseconds delay{0}; // wait before answering (cut short by stop())
};

using Handler = std::function<Response(const Request&)>;

// How the server misbehaves on the requests to one path.
struct Fault {
    enum class Kind {
        ResetAfterBytes, // sends the first `bytes` bytes of the route's answer (head included),
                         // then resets the connection
        Status,          // answers `status` with a short page; the route does not run
        Truncated,       // the route's answer with only the first `bytes` bytes of its body, then
                         // the connection closes; Content-Length names the whole body (a wrong
                         // length), or with lengthOfSentBytes the bytes sent (a right one)
        Garbage,         // 200 with `bytes` bytes of noise (2 MiB when 0); the route does not run
        RedirectLoop,    // 302 to the very same address, every time; the route does not run
        Drip,            // the route's answer one byte every `interval` (cut short by stop())
    };
    Kind kind = Kind::Status;
    std::size_t bytes = 0;
    int status = 500;
    bool lengthOfSentBytes = false;
    std::chrono::milliseconds interval{1000};
    // How many requests it spoils before it clears itself ("fail the next N requests"); every one
    // when negative. Each hop of a redirect loop is a request of its own.
    int times = -1;
};

class SimServer {
  public:
    explicit SimServer(std::string cookieDomain = "sim.localhost");
    ~SimServer(); // stops
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    bool start(std::uint16_t port = 0); // 0: a free port; listens on 127.0.0.1 only
    void stop();                        // closes the listener and every connection, joins threads
    std::uint16_t port() const;
    const std::string& cookieDomain() const;
    // "http://<label>.<cookieDomain>:<port>"
    std::string origin(std::string_view hostLabel) const;

    // path without query; method "*" for any method. While an AccountRoutes scope is open, the route
    // is that account's (see below).
    void route(std::string method, std::string path, Handler handler, bool requiresLogin = true);

    std::vector<Request> requests() const;
    void clearRequests();

    // The requests to path (without query) meet fault, until it has spoiled its number of them or
    // is cleared; a later fault for the same path replaces it.
    void setFault(std::string path, Fault fault);
    void clearFault(const std::string& path);
    void clearFaults();

    // Accounts that may log in; without any, every non-empty user/password pair is accepted.
    void addAccount(std::string user, std::string password);
    bool loggedIn(const Request&) const;
    // Opens a session for the account (GBK) without the log-in form; the token goes into "cookie2".
    std::string createSession(std::string gbkAccount);
    void endSession(const Request&);
    // Ends every session on the server's side only, as a site's own expiry does: the browser keeps
    // its cookies, and only the answers tell that they no longer count.
    void endAllSessions();
    // The sessions end by themselves after the next `requests` requests that a session let through
    // (to routes that need one): the one after them gets the log-in page, as a site whose session
    // expires in the middle of a job answers. Negative: never (the default).
    void endSessionsAfter(int requests);
    // Whether the user/password pair may log in (see addAccount).
    bool acceptsLogin(std::string_view user, std::string_view password) const;
    // The account (GBK) of the session the request carries, empty when not logged in.
    std::string accountOf(const Request&) const;

    // Every role pointed at this server: seller.<d>, trade.<d>, buyertrade.<d>, trace.<d>,
    // wuliu.<d>, and wholesale.<w> with w = simulatorWholesaleDomain(d); cookieDomain = <d>.
    Endpoints endpoints() const;

  private:
    friend class AccountRoutes;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Several shops behind one log-in form, each with its own orders: the routes registered while an
// AccountRoutes scope is open answer only the sessions of that account (GBK, as it logs in), ahead
// of the routes registered outside any scope; a request of another account, or without a session,
// never reaches them. So installSalesRoutes and the others can be installed once per account, each
// on a state of its own.
class AccountRoutes {
  public:
    AccountRoutes(SimServer& server, std::string gbkAccount);
    ~AccountRoutes(); // routes registered later are everyone's again
    AccountRoutes(const AccountRoutes&) = delete;
    AccountRoutes& operator=(const AccountRoutes&) = delete;

  private:
    SimServer& m_server;
};

// Route sets of other files. A file under sim/routes/ defines `void addXxxRoutes(SimServer&)` for
// tests to call, and registers it for the demo program with
//     static const bool registered = dropship::sim::registerRouteSet(&addXxxRoutes);
// dropship-sim links the whole library and installs every registered set at start.
using RouteSet = void (*)(SimServer&);
bool registerRouteSet(RouteSet routeSet);
void installRegisteredRouteSets(SimServer& server);

// Answers for route handlers.
Response htmlPage(std::string gbkBody, int status = 200);
Response redirectTo(std::string location, int status = 302);
// "name=value; Domain=.<domain>; Path=/" (+ "; HttpOnly"); an empty domain makes a host-only cookie.
std::string setCookieHeader(std::string_view name, std::string_view value, std::string_view domain,
                            bool httpOnly = false);

// A JSON string of UTF-8 text, quoted and escaped, in GBK as the marketplace sends it.
std::string gbkJsonString(std::string_view utf8);

// The value the marketplace writes into "_nk_" for an account name given in GBK: ASCII letters and
// digits as they are, other ASCII bytes %XX, every other character as "%5Cu" + four upper-case hex
// digits of its UTF-16 code (so "张三" gives "%5Cu5F20%5Cu4E09").
std::string nickCookieValue(std::string_view gbkAccount);

} // namespace dropship::sim
