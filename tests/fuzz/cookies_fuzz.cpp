// Cookies of any bytes, set the two ways the program's cookies come from: Set-Cookie header lines of
// an answer, taken by the cookie engine as it takes them from a server, and script-level writes
// ("name=value; attributes") for the host. Then the host's cookies are read and all deleted: the
// deletion ends, and what is left of the host's cookies is only what a script-level write may not
// delete (HttpOnly cookies, names the store refuses, domains other than the host and its root
// domain). Input: the host on the first line, then one "Set-Cookie: ..." line or one script-level
// write per line.

#include "fuzz_support.h"
#include "web/cookie_ops.h"
#include "web/cookie_store.h"

#include <algorithm>
#include <curl/curl.h>

namespace {

using namespace dropship;

bool deletableName(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == ' ' || c == '=' || c == ';' || c == ',';
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::string host(input.piece());

    CookieStore store;
    CURL* engine = curl_easy_init();
    curl_easy_setopt(engine, CURLOPT_SHARE, store.share());
    const std::string url = "http://" + host;
    while (!input.empty()) {
        const std::string line(input.piece());
        if (line.starts_with("Set-Cookie:")) {
            curl_easy_setopt(engine, CURLOPT_COOKIELIST, line.c_str());
        } else {
            const std::size_t equals = line.find('=');
            writeCookieData(store, url, line.substr(0, equals),
                            equals == std::string::npos ? std::string() : line.substr(equals + 1));
        }
    }
    curl_easy_cleanup(engine);
    store.syncAfterTransfer();

    readCookies(store, host);
    check(setCookie(store, host, ""), "the delete-all reported a failure");
    const std::string reduced = cookieHost(host);
    if (reduced.empty())
        return 0;
    const std::string root = "." + rootDomain(reduced);
    for (const Cookie& left : store.cookiesFor("http://" + reduced, true)) {
        const bool deletable = !left.httpOnly && deletableName(left.name) && left.path == "/" &&
                               (left.domain == reduced || left.domain == root);
        check(!deletable, "a cookie the delete-all could delete is left",
              left.name + "=" + left.value + " domain " + left.domain + " path " + left.path);
    }
    readCookies(store, host);
    return 0;
}
