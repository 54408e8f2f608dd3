#pragma once
// Whether an answer is the site's log-in page instead of what was asked for: what the marketplace
// and the wholesale site send once the session has expired.

#include <string_view>

namespace dropship {

bool isLoginPage(std::string_view gbkAnswer);

} // namespace dropship
