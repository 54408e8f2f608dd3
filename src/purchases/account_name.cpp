/*
 * Pulls the buyer account name out of cookie text; readAccountName first gathers the domain's
 * cookies, then hands them on.
 */
#include "purchases/account_name.h"

#include "text/text_ops.h"
#include "web/cookie_ops.h"

namespace dropship {

std::string accountNameFromCookies(std::string_view cookieText) {
    return unescapeText(urlDecode(textBetween(cookieText, "_nk_=", ";")));
}

std::string readAccountName(const CookieStore& cookies, std::string_view cookieDomain) {
    return accountNameFromCookies(readCookies(cookies, cookieDomain));
}

} // namespace dropship
