/*
 * Splits a URL into scheme, lowercased host, port and object path, refusing one that cannot be
 * sent, and builds the request URL and the bare path back from those parts. A URL with no "://" at
 * all is read as plain http.
 */
#include "web/http_target.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace dropship {
namespace {

// Only text's bytes are lowered, so prefix must already be lowercase.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char anyCase) {
               return std::tolower(static_cast<unsigned char>(anyCase)) == lower;
           });
}

// CR, LF and the other control bytes would split the request line or the Referer line into new
// header lines, so such a URL is never sent.
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

std::optional<HttpTarget> httpTarget(std::string_view url) {
    if (url.empty() || hasControl(url))
        return std::nullopt;
    HttpTarget target;
    std::string_view rest = url;
    if (startsWithNoCase(url, "https://")) {
        target.secure = true;
        rest.remove_prefix(8);
    } else if (startsWithNoCase(url, "http://")) {
        rest.remove_prefix(7);
    } else if (url.find("://") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t hostEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view hostPort = rest.substr(0, hostEnd);
    const std::size_t bracket = hostPort.rfind(']');
    const std::size_t colon = hostPort.rfind(':');
    target.port = target.secure ? 443 : 80;
    // A colon counts as the port only after the last ']', so the colons of "[::1]" stay in the
    // host; "[::1]:8080" gives port 8080.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const std::string_view digits = hostPort.substr(colon + 1);
        int port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The port must be all digits in 1..65535: "a.com:", "a.com:0" and "a.com:80x" are all
        // refused.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || port < 1 ||
            port > 65535)
            return std::nullopt;
        target.port = port;
        target.portGiven = true;
        hostPort = hostPort.substr(0, colon);
    }
    if (hostPort.empty() || hostPort.find(' ') != std::string_view::npos)
        return std::nullopt;
    target.host = lowerAscii(hostPort);
    const std::string_view path = rest.substr(hostEnd);
    // A path that is missing or starts with '?' or '#' gets a leading '/': "a.com?x=1" gives
    // "/?x=1".
    if (path.empty() || path.front() != '/')
        target.objectPath = "/" + std::string(path);
    else
        target.objectPath = std::string(path);
    return target;
}

std::string effectiveUrl(const HttpTarget& target) {
    std::string url = target.secure ? "https://" : "http://";
    url += target.host;
    if (target.portGiven)
        url += ":" + std::to_string(target.port);
    // A blank cannot stand in the request line; an order number pasted with one still reaches the
    // server, escaped as a browser would.
    for (const char c : target.objectPath) {
        if (c == ' ')
            url += "%20";
        else
            url += c;
    }
    return url;
}

std::string_view requestPath(std::string_view objectPath) {
    // Cuts at the first '?' or '#': "/a/b?x#y" gives "/a/b"; a path with neither comes back whole.
    return objectPath.substr(0, std::min(objectPath.find_first_of("?#"), objectPath.size()));
}

} // namespace dropship
