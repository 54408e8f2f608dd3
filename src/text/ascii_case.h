#pragma once
// Lower-casing of ASCII texts (host names, cookie attributes): A-Z become a-z, every other byte
// stays as it is, whatever the locale. Not for GBK texts, whose second bytes can be A-Z.

#include <string>
#include <string_view>

namespace dropship {

std::string lowerAscii(std::string_view text);

} // namespace dropship
