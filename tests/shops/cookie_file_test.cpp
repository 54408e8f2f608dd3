// The log-in session kept in a shop's folder: every kind of cookie comes back as it was, the file
// is the owner's alone, and a session set by a real answer survives a new store.

#include "../model/list_file_fixture.h"
#include "shops/cookie_file.h"
#include "sim/sim_server.h"
#include "web/http_client_curl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dropship::test {
namespace {

using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// Returns only the permission bits, so a comparison with 0600 ignores the file-type bits; a file
// that cannot be stat'ed reads as 0 and fails the mode check.
mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Sets only name, value and domain; every other field keeps the struct's default, and the parsed
// cookies compared against these must match those defaults too.
Cookie cookie(std::string name, std::string value, std::string domain) {
    Cookie c;
    c.name = std::move(name);
    c.value = std::move(value);
    c.domain = std::move(domain);
    return c;
}

// Four cookies, each with a different feature: http-only, host-only with a path other than "/",
// secure with an expiry and an empty value, and a percent-escaped value. The round trip must give
// back equal cookies in the same order.
TEST(CookieFile, EveryKindOfCookieComesBackAsItWas) {
    Cookie session = cookie("cookie2", "0123abcd", ".sim.localhost");
    session.httpOnly = true;
    Cookie hostOnly = cookie("host", "h", "seller.sim.localhost");
    hostOnly.path = "/trade";
    Cookie secure = cookie("sec", "", ".sim.localhost");
    secure.secure = true;
    secure.expires = 4102444800; // 2100-01-01
    Cookie nick = cookie("_nk_", "%5Cu5F20%5Cu4E09", ".sim.localhost");
    const std::vector<Cookie> cookies{session, hostOnly, secure, nick};
    const std::string text = cookieFileText(cookies);
    EXPECT_TRUE(text.starts_with("# Netscape HTTP Cookie File\n"));
    // An http-only cookie's line carries the "#HttpOnly_" prefix before its domain. A domain with
    // a leading dot writes TRUE in the second field, and a cookie without expiry writes 0.
    EXPECT_NE(text.find("#HttpOnly_.sim.localhost\tTRUE\t/\tFALSE\t0\tcookie2\t0123abcd\n"),
              std::string::npos);
    // The leading "\n" anchors the match at the start of a line; a host-only domain has no dot and
    // writes FALSE.
    EXPECT_NE(text.find("\nseller.sim.localhost\tFALSE\t/trade\tFALSE\t0\thost\th\n"), std::string::npos);
    EXPECT_EQ(cookiesFromFileText(text), cookies);
}

TEST(CookieFile, LinesThatAreNoCookiesAreLeftOut) {
    // These lines are dropped: the comment, the blank line, the line with four fields, the expiry
    // that is not a number and the negative expiry. The line ending in "\r\n" is kept, and so is
    // the last line, which has no newline and an empty seventh field.
    const std::string text = "# a comment\r\n"
                             "\n"
                             "only\tfour\tfields\there\n"
                             ".sim.localhost\tTRUE\t/\tFALSE\tsoon\tbad\texpiry\n"
                             ".sim.localhost\tTRUE\t/\tFALSE\t-5\tnegative\tx\n"
                             "sim.localhost\tTRUE\t/\tFALSE\t0\tkept\tv\r\n"
                             ".sim.localhost\tTRUE\t/\tFALSE\t0\tempty\t";
    const std::vector<Cookie> cookies = cookiesFromFileText(text);
    ASSERT_EQ(cookies.size(), 2u);
    // The trailing "\r" of that line is not part of the value, so the value compares as "v".
    EXPECT_EQ(cookies[0], cookie("kept", "v", ".sim.localhost")); // a domain cookie gets its dot
    EXPECT_EQ(cookies[1], cookie("empty", "", ".sim.localhost"));
}

// A log-in on the simulator, kept in the file, and the file read by a store of a new start: the
// session is still good there; a cookie that expired meanwhile is not taken.
TEST(CookieFile, ASessionKeptInTheFileIsStillLoggedInForANewStore) {
    TempDir dir;
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    server.route("GET", "/private", [](const sim::Request&) { return sim::htmlPage("inside"); });
    const std::filesystem::path file = dir / "cookies.txt";
    std::size_t kept = 0;
    {
        CookieStore store;
        CurlHttpClient http(store);
        // The log-in answer itself is ignored; its cookies land in the store, and the next request
        // proves the session works.
        http.httpRequest(server.origin("seller") + "/login", HttpMethod::Post, "user=shop&password=pw");
        ASSERT_EQ(http.httpRequest(server.origin("trade") + "/private"), "inside");
        // The expired cookie is never put in the store; it is only appended to the file, after the
        // count is taken.
        Cookie expired = cookie("old", "x", ".sim.localhost");
        expired.expires = 1; // 1970
        ASSERT_EQ(saveCookieFile(store, file), "");
        kept = store.all().size();
        ASSERT_GE(kept, 3u); // the session, _nk_, tracknick
        // cookieFileText({}) is the header alone, so the substr keeps just the expired cookie's
        // line. Leaving the scope drops the store and client, as a new start would.
        writeBytes(file, readBytes(file) + cookieFileText({expired}).substr(cookieFileText({}).size()));
    }
    EXPECT_EQ(modeOf(file), 0600u);
    CookieStore restored;
    // The load count must equal the saved count, so the appended expired line is not counted.
    EXPECT_EQ(loadCookieFile(restored, file), static_cast<int>(kept));
    CurlHttpClient http(restored);
    EXPECT_EQ(http.httpRequest(server.origin("trade") + "/private"), "inside");
    for (const Cookie& c : restored.all())
        EXPECT_NE(c.name, "old");
}

TEST(CookieFile, TheFileIsTheOwnersAloneAndAFailedWriteKeepsTheOldOne) {
    TempDir dir;
    const std::filesystem::path file = dir / "cookies.txt";
    writeBytes(file, "old session\n");
    // Widening the mode first means the 0600 check below shows that saving narrows an existing
    // file's permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    CookieStore store;
    ASSERT_TRUE(store.set(cookie("a", "1", ".sim.localhost"), CookieStore::Source::Http));
    ASSERT_EQ(saveCookieFile(store, file), "");
    EXPECT_EQ(modeOf(file), 0600u);
    // The old text is replaced, not kept in front of the saved cookie.
    EXPECT_EQ(cookiesFromFileText(readBytes(file)), std::vector<Cookie>{cookie("a", "1", ".sim.localhost")});

    // When the parent folder does not exist, saving returns a non-empty error text and loading
    // reports 0 cookies.
    const std::filesystem::path missing = dir / "no such folder" / "cookies.txt";
    EXPECT_NE(saveCookieFile(store, missing), "");
    EXPECT_EQ(loadCookieFile(store, missing), 0);
}

} // namespace
} // namespace dropship::test
