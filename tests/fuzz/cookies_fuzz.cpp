// Cookies of any bytes, set the two ways the program's cookies come from: Set-Cookie header lines
// of a real answer (the simulator on loopback answers them, the HTTP client's transfer takes them
// into the store), and script-level writes ("name=value; attributes") for the host. Then the host's
// cookies are read and all deleted: the deletion ends, and what is left of the host's cookies is only
// what a script-level write may not delete (HttpOnly cookies, names the store refuses, paths other
// than "/", domains other than the host and its root domain). Input: the host on the first line (a
// name under .localhost; any other gives seller.sim.localhost), then per line either
// "Set-Cookie: ..." for the answer or one script-level write.

#include "fuzz_support.h"
#include "sim/sim_server.h"
#include "web/cookie_ops.h"
#include "web/cookie_store.h"
#include "web/http_client_curl.h"

#include <algorithm>
#include <mutex>

namespace {

using namespace dropship;

bool deletableName(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == ' ' || c == '=' || c == ';' || c == ',';
    });
}

// A host the request can reach without a resolver: labels of lower-case letters, digits and "-"
// under "localhost".
std::string reachableHost(std::string_view host) {
    const bool plain = std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    const bool underLocalhost = host == "localhost" || (host.size() > 10 && host.ends_with(".localhost"));
    if (!plain || !underLocalhost || host.find("..") != std::string_view::npos || host.front() == '.')
        return "seller.sim.localhost";
    return std::string(host);
}

// The simulator answering the current input's Set-Cookie lines, started once.
struct CookieServer {
    sim::SimServer server;
    std::mutex mutex;
    std::vector<std::string> setCookies; // guarded by mutex

    CookieServer() {
        server.route(
            "*", "/cookies",
            [this](const sim::Request&) {
                sim::Response response = sim::htmlPage("<html></html>");
                std::lock_guard lock(mutex);
                for (const std::string& value : setCookies)
                    response.headers.emplace_back("Set-Cookie", value);
                return response;
            },
            false);
        fuzz::check(server.start(), "the simulator does not start");
    }
};

CookieServer& cookieServer() {
    static CookieServer server;
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::string host = reachableHost(input.piece());
    CookieServer& answers = cookieServer();

    std::vector<std::string> setCookies;
    std::vector<std::string> scriptWrites;
    while (!input.empty()) {
        std::string line(input.piece());
        // A CR would end the header line early and start another header of the answer.
        std::erase(line, '\r');
        if (line.starts_with("Set-Cookie:"))
            setCookies.push_back(line.substr(11));
        else
            scriptWrites.push_back(std::move(line));
    }

    CookieStore store;
    const std::string url = "http://" + host;
    if (!setCookies.empty()) {
        {
            std::lock_guard lock(answers.mutex);
            answers.setCookies = std::move(setCookies);
        }
        CurlHttpClient http(store);
        http.httpRequest(url + ":" + std::to_string(answers.server.port()) + "/cookies");
        answers.server.clearRequests();
    }
    for (const std::string& write : scriptWrites) {
        const std::size_t equals = write.find('=');
        writeCookieData(store, url, write.substr(0, equals),
                        equals == std::string::npos ? std::string() : write.substr(equals + 1));
    }

    readCookies(store, host);
    check(setCookie(store, host, ""), "the delete-all reported a failure");
    const std::string root = "." + rootDomain(host);
    for (const Cookie& left : store.cookiesFor(url, true)) {
        const bool deletable = !left.httpOnly && deletableName(left.name) && left.path == "/" &&
                               (left.domain == host || left.domain == root);
        check(!deletable, "a cookie the delete-all could delete is left",
              left.name + "=" + left.value + " domain " + left.domain + " path " + left.path);
    }
    readCookies(store, host);
    return 0;
}
