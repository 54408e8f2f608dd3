#include "web/cookie_ops.h"

#include "text/ascii_case.h"
#include "text/gbk.h"
#include "web/http_target.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <curl/curl.h>
#include <set>
#include <vector>

namespace dropship {
namespace {

constexpr std::string_view kFullWidthBlank = "\xA1\xA1";

// Removal works character by character, so a full-width blank is recognised only where a character
// starts. Tabs are not removed.
std::string withoutBlanks(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = gbkCharLength(text, pos);
        const std::string_view character = text.substr(pos, length);
        if (character != " " && character != kFullWidthBlank)
            out += character;
        pos += length;
    }
    return out;
}

// An item without "=" is its own name.
std::string_view itemName(std::string_view item) {
    return item.substr(0, item.find('='));
}

std::string joinItems(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : "; ") + item;
    return text;
}

std::string cookieText(const std::vector<Cookie>& cookies) {
    std::vector<std::string> items;
    for (const Cookie& c : cookies)
        items.push_back(c.name + "=" + c.value);
    return joinItems(items);
}

std::string trimmed(std::string_view text) {
    // Only spaces and tabs are trimmed. A part made only of blanks becomes empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool writeNamedCookie(CookieStore& store, std::string_view host, std::string_view name,
                      std::string_view value, DateTime expiry) {
    bool accepted = false;
    // Both writes are always made, but only the second one's result is returned, so a refused host
    // write goes unreported.
    for (const CookieWrite& write : cookieWritesFor(host, name, value, expiry))
        accepted = writeCookieData(store, write.url, write.name, write.data);
    return accepted;
}

// Deletes by their real names (blanks and all) the cookies the store holds for the host, each name
// once: one pass over what was read, so it ends whatever the store refuses or holds. A cookie
// without a name cannot be addressed by a write and is left.
void deleteAllCookies(CookieStore& store, const std::string& host) {
    std::set<std::string> tried;
    for (const Cookie& cookie : store.cookiesFor("http://" + host, true))
        if (!cookie.name.empty() && tried.insert(cookie.name).second)
            writeNamedCookie(store, host, cookie.name, {}, {});
}

} // namespace

std::string mergeCookies(std::string_view oldText, std::string_view newText) {
    const std::string oldClean = withoutBlanks(oldText);
    const std::string newClean = withoutBlanks(newText);
    std::vector<std::string_view> items;
    std::set<std::string_view> newNames;
    // Empty items, from ";;" or a trailing ";", are skipped. The views point into oldClean and
    // newClean, which live until the function returns.
    for (std::string_view item : gbkSplit(newClean, ";")) {
        if (!item.empty()) {
            items.push_back(item);
            newNames.insert(itemName(item));
        }
    }
    // Example: old "a=1; b=2" with new "b=3" gives the items b=3 and a=1, so the new value wins.
    for (std::string_view item : gbkSplit(oldClean, ";"))
        if (!item.empty() && !newNames.contains(itemName(item)))
            items.push_back(item);
    std::vector<std::string> kept;
    for (std::string_view item : items) {
        // Deletion markers are dropped only after the name check, so a new "b=deleted" still hides
        // an old b.
        const bool deleted = item.size() >= 8 && item.substr(item.size() - 8) == "=deleted";
        // Only identical items are merged. Two items from newText with the same name and different
        // values both stay.
        if (!deleted && std::find(kept.begin(), kept.end(), item) == kept.end())
            kept.emplace_back(item);
    }
    return joinItems(kept);
}

std::string readCookies(const CookieStore& store, std::string_view host) {
    const std::string url = "http://" + std::string(host);
    // The list read with true is passed as newText, so its items come first and its values win for
    // shared names.
    const std::string scriptRead = cookieText(store.cookiesFor(url, false));
    const std::string fullRead = cookieText(store.cookiesFor(url, true));
    return mergeCookies(scriptRead, fullRead);
}

std::string cookieExpiryText(const DateTime& expiry) {
    using namespace std::chrono;
    static constexpr std::array<const char*, 7> kWeekdays = {"Sun, ", "Mon, ", "Tue, ", "Wed, ",
                                                             "Thu, ", "Fri, ", "Sat, "};
    static constexpr std::array<const char*, 12> kMonths = {"Jan-", "Feb-", "Mar-", "Apr-", "May-", "Jun-",
                                                            "Jul-", "Aug-", "Sep-", "Oct-", "Nov-", "Dec-"};
    const year_month_day date{year{expiry.year}, month{static_cast<unsigned>(expiry.month)},
                              day{static_cast<unsigned>(expiry.day)}};
    // An impossible date, such as February 30, gives empty text instead of an expiry.
    if (!date.ok() || expiry.month < 1 || expiry.month > 12)
        return {};
    // c_encoding counts from Sunday = 0, which matches kWeekdays. No field is zero-padded.
    const unsigned weekdayIndex = weekday{sys_days{date}}.c_encoding();
    return std::string(kWeekdays[weekdayIndex]) + std::to_string(expiry.day) + "-" +
           kMonths[expiry.month - 1] + std::to_string(expiry.year) + " " + std::to_string(expiry.hour) + ":" +
           std::to_string(expiry.minute) + ":" + std::to_string(expiry.second) + " GMT";
}

std::string cookieHost(std::string_view hostOrUrl) {
    const auto target = httpTarget(hostOrUrl);
    return target ? target->host : std::string();
}

std::string rootDomain(std::string_view host) {
    const std::size_t last = host.rfind('.');
    // A host with no dot, or whose only dot comes first, is its own root domain.
    if (last == std::string_view::npos || last == 0)
        return std::string(host);
    // Example: "seller.sim.localhost" gives "sim.localhost". "example.com" has no earlier dot and
    // stays whole.
    const std::size_t before = host.rfind('.', last - 1);
    return std::string(before == std::string_view::npos ? host : host.substr(before + 1));
}

bool writeCookieData(CookieStore& store, std::string_view url, std::string_view name, std::string_view data) {
    const auto target = httpTarget(url);
    if (!target)
        return false;
    Cookie cookie;
    cookie.name = std::string(name);
    // Without a domain attribute, the cookie is bound to the URL's host.
    cookie.domain = target->host;
    bool first = true;
    for (std::string_view part : gbkSplit(data, ";")) {
        // The first part is the value. Each later part is an attribute whose name is lower-cased,
        // so "Expires" and "EXPIRES" are read alike; unknown attributes are ignored.
        if (first) {
            cookie.value = trimmed(part);
            first = false;
            continue;
        }
        const std::size_t equals = part.find('=');
        const std::string key = lowerAscii(trimmed(part.substr(0, equals)));
        const std::string value =
            equals == std::string_view::npos ? std::string() : trimmed(part.substr(equals + 1));
        if (key == "expires") {
            // curl_getdate returns -1 for text it cannot parse, which leaves the expiry unset. A
            // date at or before the epoch is stored as 1, so the stored value is never 0 or
            // negative.
            const time_t when = curl_getdate(value.c_str(), nullptr);
            if (when != -1)
                cookie.expires = when > 0 ? static_cast<std::int64_t>(when) : 1;
        } else if (key == "path" && !value.empty()) {
            cookie.path = value;
        } else if (key == "domain" && !value.empty()) {
            // The leading dot is optional in the input, but the stored domain always gets one. A
            // domain that does not cover the host refuses the whole write.
            const std::string bare = lowerAscii(value.front() == '.' ? value.substr(1) : value);
            if (!cookieDomainMatches("." + bare, target->host))
                return false;
            cookie.domain = "." + bare;
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        }
    }
    return store.set(cookie, CookieStore::Source::Api);
}

std::vector<CookieWrite> cookieWritesFor(std::string_view host, std::string_view name, std::string_view value,
                                         DateTime expiry) {
    const std::string reduced = cookieHost(host);
    if (reduced.empty())
        return {};
    std::string data(value);
    // An empty value becomes a deletion: placeholder data with an expiry long past, which the
    // store treats as deleting the cookie.
    if (data.empty()) {
        data = "delete";
        expiry = DateTime{1999, 1, 1, 1, 1, 1};
    }
    if (!expiry.isEmpty())
        data += "; expires=" + cookieExpiryText(expiry);
    data += "; path=/";
    const std::string url = "http://" + reduced;
    // Example: host "seller.sim.localhost" with value "x" and no expiry gives "x; path=/" for the
    // host, then "x; path=/; domain=.sim.localhost".
    return {{url, std::string(name), data},
            {url, std::string(name), data + "; domain=." + rootDomain(reduced)}};
}

bool setCookie(CookieStore& store, std::string_view host, std::string_view name, std::string_view value,
               DateTime expiry) {
    if (name.empty()) {
        // An empty name never writes a value. It returns true even when the host cannot be reduced
        // or nothing is deleted.
        if (const std::string reduced = cookieHost(host); !reduced.empty())
            deleteAllCookies(store, reduced);
        return true;
    }
    return writeNamedCookie(store, host, name, value, expiry);
}

} // namespace dropship
