/*
 * Parses selectors of the form name=value[n] into what a page search compares: the hit index, an
 * ASCII-lowered name, and a property whose value is matched whole or by containment.
 */
#include "jobs/page_selector.h"

#include "text/gbk.h"
#include "text/text_ops.h"

#include <algorithm>
#include <limits>

namespace dropship {

namespace {

int hitIndexOf(std::string_view between) {
    const double number = textToNumber(between);
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // Clamped first, since converting a double outside int's range to int is undefined.
    return static_cast<int>(std::clamp(number, lowest, highest));
}

void eraseAll(std::string& text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

} // namespace

std::string lowerAsciiLetters(std::string_view gbkText) {
    std::string lower(gbkText);
    // Stepping by gbkCharLength keeps a double-byte character's trail byte, which may lie in
    // 'A'..'Z', from being lowered.
    for (std::size_t pos = 0; pos < lower.size(); pos += gbkCharLength(lower, pos)) {
        if (lower[pos] >= 'A' && lower[pos] <= 'Z')
            lower[pos] = static_cast<char>(lower[pos] - 'A' + 'a');
    }
    return lower;
}

PageSelector parsePageSelector(std::string_view selector) {
    std::string text(selector);
    PageSelector parsed;
    const auto open = text.find('[');
    const auto close = text.rfind(']');
    if (open != std::string::npos && close != std::string::npos) {
        // The number between the first "[" and the last "]"; when "]" comes first there is no
        // text between them and the index is 0.
        parsed.hitIndex =
            close > open ? hitIndexOf(std::string_view(text).substr(open + 1, close - open - 1)) : 0;
        // Example: "Name=foo[2]" gives hitIndex 2, loses "[2]" and leaves name "name" and value
        // "foo"; the value keeps its case here.
        eraseAll(text, "[" + std::to_string(parsed.hitIndex) + "]");
    }
    const auto equals = text.find('=');
    parsed.name = lowerAsciiLetters(text.substr(0, equals));
    // Without "=", the whole text is the name and the value stays empty.
    if (equals != std::string::npos)
        parsed.value = text.substr(equals + 1);
    return parsed;
}

bool isNamedItemSelector(const PageSelector& selector) {
    return selector.name == "id" || selector.name == "name";
}

PropertyMatch propertyMatch(const PageSelector& selector) {
    PropertyMatch match;
    match.property = selector.name == "class" ? "classname" : selector.name;
    match.value = lowerAsciiLetters(selector.value);
    // These three always match by containment; a "?" anywhere in the value also selects
    // containment, and every "?" is removed: "href=ABC" gives value "abc" with containment.
    if (match.property == "classname" || match.property == "src" || match.property == "href")
        match.value.insert(0, "?");
    if (match.value.starts_with('?')) {
        std::erase(match.value, '?');
        match.containment = true;
    }
    return match;
}

} // namespace dropship
