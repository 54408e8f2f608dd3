/*
 * Converts between the store's cookies and the Netscape file text, and writes or reads that file.
 * cookieFileText writes two '#' header lines, which cookiesFromFileText skips as comments, then
 * one tab-separated line per cookie, with HttpOnly cookies marked by the #HttpOnly_ prefix. Saving
 * goes through AtomicFileWriter and then tightens the mode. Loading gives every parsed cookie to
 * the store and counts those the store still holds.
 */
#include "shops/cookie_file.h"

#include "model/atomic_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace dropship {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Takes the line up to '\n' off the front of text and drops a trailing '\r', so CR LF files read
// the same. A last line without '\n' takes the rest.
std::string_view nextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::optional<Cookie> cookieOfLine(std::string_view line) {
    Cookie cookie;
    // The HttpOnly prefix must be tested before the comment test, since it also starts with '#'.
    if (line.starts_with(kHttpOnlyPrefix)) {
        cookie.httpOnly = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    } else if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    std::array<std::string_view, 7> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Each of the first six fields must end at a tab, or the line is no cookie. The seventh
        // field, the value, takes the rest of the line, tabs included.
        const std::size_t tab = i + 1 < fields.size() ? line.find('\t') : std::string_view::npos;
        if (i + 1 < fields.size() && tab == std::string_view::npos)
            return std::nullopt;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    const bool domainCookie = fields[1] == "TRUE";
    // When the second field is TRUE, the domain gets a leading dot if the file left it out.
    cookie.domain = (domainCookie && !fields[0].starts_with('.') ? "." : "") + std::string(fields[0]);
    cookie.path = std::string(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    const auto [end, error] =
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), cookie.expires);
    // The expiry must be a whole non-negative number, or the line is dropped.
    if (error != std::errc() || end != fields[4].data() + fields[4].size() || cookie.expires < 0)
        return std::nullopt;
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    return cookie;
}

} // namespace

std::string cookieFileText(const std::vector<Cookie>& cookies) {
    std::string text =
        "# Netscape HTTP Cookie File\n"
        "# dropship-desk: the log-in session of this shop. Whoever has this file is logged in.\n";
    for (const Cookie& c : cookies) {
        if (c.httpOnly)
            text += kHttpOnlyPrefix;
        text += c.domain + '\t' + (c.isDomainCookie() ? "TRUE" : "FALSE") + '\t' + c.path + '\t' +
                (c.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(c.expires) + '\t' + c.name + '\t' +
                c.value + '\n';
    }
    return text;
}

std::vector<Cookie> cookiesFromFileText(std::string_view text) {
    std::vector<Cookie> cookies;
    while (!text.empty())
        if (auto cookie = cookieOfLine(nextLine(text)))
            cookies.push_back(std::move(*cookie));
    return cookies;
}

std::string saveCookieFile(const CookieStore& store, const std::filesystem::path& file) {
    AtomicFileWriter writer(file);
    writer.append(cookieFileText(store.all()));
    std::string error = writer.commit();
    if (!error.empty())
        return error;
    // A file someone opened up to others is closed again: it is a log-in.
    std::error_code ignored;
    // A failure to set the mode is ignored: the file is already committed, and the save counts as
    // done.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
    return {};
}

int loadCookieFile(CookieStore& store, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 0;
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<Cookie> saved = cookiesFromFileText(text.str());
    for (const Cookie& cookie : saved)
        store.set(cookie, CookieStore::Source::Http);
    // A cookie that expired while the program was not running is gone, not taken.
    const std::vector<Cookie> held = store.all();
    // Counts the saved cookies that the store still holds afterwards, compared with ==, so any
    // cookie the store dropped is not counted.
    return static_cast<int>(std::count_if(saved.begin(), saved.end(), [&](const Cookie& cookie) {
        return std::any_of(held.begin(), held.end(), [&](const Cookie& h) { return h == cookie; });
    }));
}

} // namespace dropship
