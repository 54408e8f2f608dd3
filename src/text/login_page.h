#pragma once
// Whether an answer is a site's log-in page instead of what was asked for: what the marketplace
// and the wholesale site send once the session has expired.

#include <string_view>

namespace dropship {

// For answers that should have been data (JSON, JSONP) and are not: any mention of a log-in
// ("login" in any case, or "登录") is taken as the log-in page.
bool mentionsLogin(std::string_view gbkAnswer);

// For answers that are pages themselves (trace, detail, consign, report pages), whose headers may
// well offer a "登录" link: only a page that asks for a password, or whose title names the
// log-in, is the log-in page.
bool isLoginPage(std::string_view gbkPage);

} // namespace dropship
