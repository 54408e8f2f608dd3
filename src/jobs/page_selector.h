#pragma once
// The selector text of the page driver's element search, read into its parts. Free of Qt, so
// every page driver (the browser's, a test's fake) reads selectors the same way.
//
// A selector is a property name, "=", a value and optionally "[n]", a 0-based hit index:
// "innerText=自己联系物流", "Id=offlineMailNoYTO", "className=small-btn[1]". Texts are GBK.

#include <string>
#include <string_view>

namespace dropship {

struct PageSelector {
    std::string name;  // ASCII letters lower-cased ("Id" reads as "id")
    std::string value; // as written
    int hitIndex = 0;  // the number between the first "[" and the last "]"; 0 without them
};

// "[n]" (n as read) is taken out of the selector, which is then split at its first "=". Without
// "=", the whole selector is the name and the value is empty.
PageSelector parsePageSelector(std::string_view selector);

// Whether the selector is a named-item lookup (its name is "id" or "name").
bool isNamedItemSelector(const PageSelector& selector);

// How elements are compared when the selector is not a named-item lookup (or that found nothing).
struct PropertyMatch {
    std::string property;     // "class" becomes "classname"
    std::string value;        // ASCII letters lower-cased; for containment without any "?"
    bool containment = false; // contains the value, else equals it (both without regard to ASCII case)
};

// "classname", "src" and "href" compare by containment, as does a value that begins with "?".
PropertyMatch propertyMatch(const PageSelector& selector);

// The text with the 26 ASCII letters lower-cased, character by character: the second byte of a
// double-byte GBK character is left alone even when it looks like a letter.
std::string lowerAsciiLetters(std::string_view gbkText);

} // namespace dropship
