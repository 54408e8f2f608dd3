#pragma once
// Decimal numbers padded with zeros on the left, for the generated pages of the benchmarks.

#include <string>

namespace dropship::bench {

inline std::string digits(long long value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width - static_cast<int>(text.size())), '0');
    return text;
}

} // namespace dropship::bench
