#include "listmodel/cell_order.h"

#include <algorithm>

namespace dropship {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view withoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

int compareCells(std::string_view a, std::string_view b) {
    if (allDigits(a) && allDigits(b)) {
        const std::string_view valueA = withoutLeadingZeros(a);
        const std::string_view valueB = withoutLeadingZeros(b);
        if (valueA.size() != valueB.size())
            return valueA.size() < valueB.size() ? -1 : 1;
        if (const int byValue = valueA.compare(valueB); byValue != 0)
            return sign(byValue);
        // Same value: "007" and "7" still get one order.
        return sign(a.compare(b));
    }
    // string_view compares bytes as unsigned, so GBK's high bytes sort after ASCII.
    return sign(a.compare(b));
}

} // namespace dropship
