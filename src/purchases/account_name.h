#pragma once
// The buyer account's name as the marketplace keeps it in its "_nk_" cookie: URL-encoded, with
// "\u" escapes for every character that is not ASCII.

#include <string>
#include <string_view>

namespace dropship {

class CookieStore;

// The text between the first "_nk_=" and the next ";" of the cookie text, URL-decoded, then its
// "\u" escapes resolved (GBK). Empty when either marker is missing, so a "_nk_" that is the last
// cookie of the text (no ";" after it) gives the empty name.
std::string accountNameFromCookies(std::string_view cookieText);

// accountNameFromCookies over every cookie the store holds for "http://" + cookieDomain, HttpOnly
// ones included.
std::string readAccountName(const CookieStore& cookies, std::string_view cookieDomain);

} // namespace dropship
