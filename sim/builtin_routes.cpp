/*
 * Registers the simulator's built-in HTTP routes on a SimServer. One group is a login flow: the
 * form, the credential check, a single sign-on hop to the wholesale host, logout and the seller
 * workbench. The other group serves tests: echo, delay, cookie setting and deleting, a zero-byte
 * body, a fault switch, session ending and chosen statuses. Handlers are lambdas that capture the
 * server by reference and the cookie domain by value, so the server must outlive its routes.
 * Redirect targets pass through safeRedirect or isMarketplacePage, and user text placed in HTML
 * passes through htmlEscaped.
 */
#include "sim/builtin_routes.h"

#include "sim/sim_faults.h"
#include "text/gbk.h"
#include "web/endpoints_config.h"

#include <cctype>
#include <charconv>

namespace dropship::sim {
namespace {

constexpr std::string_view kWorkbenchPath = "/seller_admin.htm";
constexpr std::string_view kSignOnPath = "/sso";
// Appended to a Set-Cookie header so the browser drops the cookie at once: the expiry lies in the
// past and Max-Age is zero.
constexpr std::string_view kExpired = "; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0";

// Works byte by byte. This suits GBK because GBK trail bytes are 0x40 and above, so none of them
// equals one of the four escaped ASCII characters.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only a path on this server: an absolute URL or "//host" would send the browser elsewhere.
std::string safeRedirect(std::string_view target) {
    const bool local = !target.empty() && target.front() == '/' && target.substr(0, 2) != "//" &&
                       target.find_first_of("\r\n\\") == std::string_view::npos;
    return local ? std::string(target) : std::string(kWorkbenchPath);
}

std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Keeps only the URI unreserved characters. Every other byte, including each byte of a GBK
        // character, becomes %XX in upper-case hex: a space gives "%20" and byte 0xB5 gives "%B5".
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

// Where the single sign-on hop may send the browser back to: a page of this simulator's
// marketplace hosts, nothing else.
bool isMarketplacePage(std::string_view url, const SimServer& server) {
    constexpr std::string_view kScheme = "http://";
    if (url.substr(0, kScheme.size()) != kScheme || url.find_first_of("\r\n\\") != std::string_view::npos)
        return false;
    const std::string_view rest = url.substr(kScheme.size());
    const std::string_view hostAndPort = rest.substr(0, rest.find('/'));
    // With cookie domain "example.test" and port 8080 the suffix is ".example.test:8080".
    // "shop.example.test:8080" passes. "example.test:8080" alone fails the longer-than test, and a
    // host part holding "@", "?" or "#" is refused.
    const std::string suffix = "." + server.cookieDomain() + ":" + std::to_string(server.port());
    return hostAndPort.size() > suffix.size() && hostAndPort.ends_with(suffix) &&
           hostAndPort.find_first_of("@?#") == std::string_view::npos;
}

// from_chars leaves value untouched when the text does not start with a number or is out of int
// range, so such input yields fallback. "12abc" yields 12.
int intParam(const Request& request, std::string_view name, int fallback) {
    const std::string text = request.queryParam(name);
    int value = fallback;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Response textAnswer(std::string body, int status = 200) {
    Response response;
    response.status = status;
    response.contentType = "text/plain; charset=GBK";
    response.body = std::move(body);
    return response;
}

void addLoginRoutes(SimServer& server) {
    const std::string domain = server.cookieDomain();
    server.route(
        "GET", "/login", [](const Request& r) { return loginPage(r.queryParam("redirect"), {}); }, false);
    server.route(
        "POST", "/login",
        [&server, domain](const Request& r) {
            const std::string user = r.formParam("user");
            // The target is cleaned before either branch, so a failed login also re-renders the
            // form with a local path.
            const std::string redirect = safeRedirect(r.formParam("redirect"));
            if (!server.acceptsLogin(user, r.formParam("password")))
                return loginPage(redirect, utf8ToGbk("账户名或密码错误"));
            // The log-in goes through the wholesale site, which takes the same session on its own
            // cookie domain (a single sign-on), and comes back to where it leads.
            const std::string session = server.createSession(user);
            // The Host header the browser sent plus the local path; the /sso route checks it again
            // with isMarketplacePage before following it.
            const std::string back = "http://" + r.header("Host") + redirect;
            Response response = redirectTo(server.endpoints().wholesaleTrade + std::string(kSignOnPath) +
                                           "?token=" + session + "&back=" + percentEncoded(back));
            // The fourth argument is the flag the /set-httponly route also sets, so the session id
            // in cookie2 is http-only.
            response.headers.emplace_back("Set-Cookie", setCookieHeader("cookie2", session, domain, true));
            response.headers.emplace_back("Set-Cookie",
                                          setCookieHeader("_nk_", nickCookieValue(user), domain));
            // As on the marketplace, "_nk_" is not the last cookie: its reader takes the text up to
            // the next ";".
            response.headers.emplace_back("Set-Cookie",
                                          setCookieHeader("tracknick", nickCookieValue(user), domain));
            return response;
        },
        false);
    server.route(
        "GET", std::string(kSignOnPath),
        [&server](const Request& r) {
            const std::string back = r.queryParam("back");
            Response response =
                redirectTo(isMarketplacePage(back, server) ? back : std::string(kWorkbenchPath));
            const std::string token = r.queryParam("token");
            // The token becomes a cookie value only when it has no separator, space or line break
            // that could cut the value short or split the header.
            if (!token.empty() && token.find_first_of("; \t\r\n") == std::string::npos) {
                response.headers.emplace_back(
                    "Set-Cookie",
                    setCookieHeader("cookie2", token, simulatorWholesaleDomain(server.cookieDomain()), true));
            }
            return response;
        },
        false);
    server.route(
        "GET", "/logout",
        [&server, domain](const Request& r) {
            // The session ends on the server first. Then the three cookies set at login are
            // expired on the same domain they were set on, which the browser needs in order to
            // match and drop them.
            server.endSession(r);
            Response response = redirectTo("/login");
            response.headers.emplace_back("Set-Cookie", setCookieHeader("cookie2", "", domain, true) +
                                                            std::string(kExpired));
            response.headers.emplace_back("Set-Cookie",
                                          setCookieHeader("_nk_", "", domain) + std::string(kExpired));
            response.headers.emplace_back("Set-Cookie",
                                          setCookieHeader("tracknick", "", domain) + std::string(kExpired));
            return response;
        },
        false);
    server.route("GET", std::string(kWorkbenchPath), [&server](const Request& r) {
        return htmlPage(
            utf8ToGbk("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>卖家中心</title></head>"
                      "<body><h1 id=\"workbench\">卖家中心</h1><span id=\"account\">") +
            htmlEscaped(server.accountOf(r)) + "</span></body></html>");
    });
}

void addTestRoutes(SimServer& server) {
    const std::string domain = server.cookieDomain();
    server.route(
        "*", "/echo",
        [](const Request& r) {
            // Returns the request line, the raw header block and the body, split by a blank line,
            // so a test sees exactly what the client sent.
            return textAnswer(r.method + " " + r.target + "\r\n" + r.headerBlock + "\r\n\r\n" + r.body);
        },
        false);
    server.route(
        "GET", "/delay",
        [](const Request& r) {
            Response response = textAnswer("late");
            // A missing or unreadable "ms" gives no delay.
            response.delay = std::chrono::milliseconds(intParam(r, "ms", 0));
            return response;
        },
        false);
    server.route(
        "GET", "/redirect-set-cookie",
        [domain](const Request& r) {
            const std::string to = r.queryParam("to");
            // Without "to" the redirect goes to /echo, where the test sees the new cookie come
            // back. Off-site targets are replaced by the workbench path.
            Response response = redirectTo(safeRedirect(to.empty() ? "/echo" : to));
            response.headers.emplace_back(
                "Set-Cookie", setCookieHeader(r.queryParam("name"), r.queryParam("value"), domain));
            return response;
        },
        false);
    server.route(
        "GET", "/zero-bytes",
        [](const Request&) {
            // The body is built from a view with an explicit length, so its embedded zero bytes
            // survive into the response.
            Response response = textAnswer(std::string(zeroBytesBody()));
            response.contentType = "application/octet-stream";
            return response;
        },
        false);
    enum class Kind { Plain, HttpOnly, Deleting };
    // The three cookie routes differ only in the attributes of the one Set-Cookie they answer.
    auto cookieRoute = [&server, domain](const char* path, Kind kind) {
        server.route(
            "GET", path,
            [domain, kind](const Request& r) {
                // hostOnly leaves out the Domain attribute; the http-only route always sends the
                // domain.
                const bool hostOnly = r.queryParam("hostOnly") == "1" && kind != Kind::HttpOnly;
                const std::string value = kind == Kind::Deleting ? std::string() : r.queryParam("value");
                std::string header = setCookieHeader(r.queryParam("name"), value, hostOnly ? "" : domain,
                                                     kind == Kind::HttpOnly);
                // Deleting sends an empty value plus the immediate expiry.
                if (kind == Kind::Deleting)
                    header += kExpired;
                Response response = textAnswer(kind == Kind::Deleting ? "deleted" : "set");
                response.headers.emplace_back("Set-Cookie", std::move(header));
                return response;
            },
            false);
    };
    cookieRoute("/set-cookie", Kind::Plain);
    cookieRoute("/set-httponly", Kind::HttpOnly);
    cookieRoute("/delete-cookie", Kind::Deleting);
    // The program's fault switch, for tests that run the simulator as a process of its own.
    server.route(
        "GET", "/sim/fault",
        [&server](const Request& r) {
            const std::string path = r.queryParam("path");
            // Only absolute paths are accepted; anything else gets a 400.
            if (path.empty() || path.front() != '/')
                return textAnswer("no path", 400);
            // "none" is handled before faultFromQuery, so it never has to parse as a fault kind.
            if (r.queryParam("kind") == "none") {
                server.clearFault(path);
                return textAnswer("cleared");
            }
            const std::optional<Fault> fault = faultFromQuery(r);
            if (!fault)
                return textAnswer("unknown kind", 400);
            server.setFault(path, *fault);
            return textAnswer("set");
        },
        false);
    server.route(
        "GET", "/sim/session",
        [&server](const Request& r) {
            const std::string after = r.queryParam("end-after");
            if (after == "now") {
                server.endAllSessions();
                return textAnswer("ended");
            }
            // With end-after=3 the server is told 3. Text that is neither "now" nor a number
            // yields -1 and a 400.
            const int requests = intParam(r, "end-after", -1);
            if (requests < 0)
                return textAnswer("no end-after", 400);
            server.endSessionsAfter(requests);
            return textAnswer("set");
        },
        false);
    server.route(
        "GET", "/status",
        [](const Request& r) {
            // Answers with the requested status: code=503 gives "status 503" with status 503, and
            // a missing code gives 200.
            const int code = intParam(r, "code", 200);
            return textAnswer("status " + std::to_string(code), code);
        },
        false);
}

} // namespace

Response loginPage(std::string_view redirect, std::string_view gbkError) {
    std::string page =
        utf8ToGbk("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>登录</title></head><body>"
                  "<h1 id=\"login-title\">会员登录</h1>");
    // gbkError is already GBK and is escaped byte by byte.
    if (!gbkError.empty())
        page += "<p id=\"login-error\">" + htmlEscaped(gbkError) + "</p>";
    page += "<form id=\"login-form\" method=\"post\" action=\"/login\">"
            "<input id=\"TPL_username\" name=\"user\" type=\"text\">"
            "<input id=\"TPL_password\" name=\"password\" type=\"password\">"
            "<input type=\"hidden\" name=\"redirect\" value=\"" +
            htmlEscaped(safeRedirect(redirect)) + "\">";
    page += utf8ToGbk("<button id=\"J_SubmitStatic\" type=\"submit\">登录</button></form></body></html>");
    return htmlPage(std::move(page));
}

std::string_view zeroBytesBody() {
    static constexpr char kBody[] = "ab\0cd\0\0ef";
    // sizeof counts the literal's closing null, so the view is nine bytes long, three of them
    // zero.
    return {kBody, sizeof kBody - 1};
}

void addBuiltinRoutes(SimServer& server) {
    addLoginRoutes(server);
    addTestRoutes(server);
}

} // namespace dropship::sim
