// Reading selector texts: the hit index, the lower-cased name, the split at the first "=", and
// which comparison a property gets.
#include "jobs/page_selector.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// One selector text and the parts it should parse into. A trailing "[n]" gives the hit index, and
// 0 is expected when there is none.
struct ParseCase {
    const char* selector; // UTF-8, read as GBK
    const char* name;
    const char* value;
    int hitIndex;
};

class PageSelectorParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PageSelectorParse, ReadsTheParts) {
    const ParseCase& c = GetParam();
    // The selector is converted to GBK bytes first, because the parser works on GBK text, and so
    // do the expected name and value.
    const PageSelector parsed = parsePageSelector(utf8ToGbk(c.selector));
    EXPECT_EQ(parsed.name, utf8ToGbk(c.name));
    EXPECT_EQ(parsed.value, utf8ToGbk(c.value));
    EXPECT_EQ(parsed.hitIndex, c.hitIndex);
}

// The cases show that only the first "=" splits, that the name is lower-cased, and that a
// "[digits]" is removed from the value even in the middle ("a[12]b" gives "ab"). Other brackets
// stay as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSelectorParse,
    ::testing::Values(ParseCase{"innerText=自己联系物流", "innertext", "自己联系物流", 0},
                      ParseCase{"Id=offlineMailNoYTO", "id", "offlineMailNoYTO", 0},
                      ParseCase{"className=small-btn[1]", "classname", "small-btn", 1},
                      ParseCase{"className=a[12]b", "classname", "ab", 12},
                      ParseCase{"NAME=x=y", "name", "x=y", 0},   // split at the first "="
                      ParseCase{"id=x[ 2]", "id", "x[ 2]", 2},   // only the text "[2]" goes
                      ParseCase{"id=x]y[3", "id", "x]y[3", 0},   // "]" before "[": no index
                      ParseCase{"id=x[abc]", "id", "x[abc]", 0}, // no number: 0, "[0]" absent
                      ParseCase{"id=x[0]", "id", "x", 0},
                      ParseCase{"innerText", "innertext", "", 0}, // no "=": all name
                      ParseCase{"Id=", "id", "", 0}));

// The property to compare, its lower-cased value, and whether the comparison is containment rather
// than equality.
struct MatchCase {
    const char* selector;
    const char* property;
    const char* value;
    bool containment;
};

class PageSelectorMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PageSelectorMatch, ChoosesTheComparison) {
    const MatchCase& c = GetParam();
    const PropertyMatch match = propertyMatch(parsePageSelector(utf8ToGbk(c.selector)));
    EXPECT_EQ(match.property, c.property);
    EXPECT_EQ(match.value, utf8ToGbk(c.value));
    EXPECT_EQ(match.containment, c.containment);
}

// For innertext, only a leading "?" turns on containment, and then every "?" is removed ("?a?b?"
// gives "ab"). className, class, src and href always use containment, with class read as
// classname, while id compares whole values.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSelectorMatch,
    ::testing::Values(MatchCase{"innerText=自己联系物流", "innertext", "自己联系物流", false},
                      MatchCase{"innerText=MiXed", "innertext", "mixed", false},
                      MatchCase{"innerText=?联系", "innertext", "联系", true},
                      MatchCase{"innerText=?a?b?", "innertext", "ab", true},
                      MatchCase{"innerText=a?b", "innertext", "a?b", false}, // "?" only counts first
                      MatchCase{"className=Small-Btn", "classname", "small-btn", true},
                      MatchCase{"class=confirm", "classname", "confirm", true},
                      MatchCase{"src=LOGO.png", "src", "logo.png", true},
                      MatchCase{"HREF=/pd/old", "href", "/pd/old", true},
                      MatchCase{"Id=YTO", "id", "yto", false}));

// Only the exact names id and name, in any case, use the named-item lookup. "ids" does not.
TEST(PageSelector, NamedItemLookupForIdAndName) {
    EXPECT_TRUE(isNamedItemSelector(parsePageSelector("Id=a")));
    EXPECT_TRUE(isNamedItemSelector(parsePageSelector("NAME=a")));
    EXPECT_FALSE(isNamedItemSelector(parsePageSelector("className=a")));
    EXPECT_FALSE(isNamedItemSelector(parsePageSelector("ids=a")));
}

TEST(PageSelector, LowerCasingLeavesDoubleByteCharactersAlone) {
    // "乑" is 0x81 0x5A in GBK: its second byte reads as "Z" on its own.
    EXPECT_EQ(utf8ToGbk("乑"), "\x81\x5A");
    // Lower-casing must step over both bytes of a double-byte character. Otherwise the 0x5A trail
    // byte would become a lower-case letter and change the character.
    EXPECT_EQ(lowerAsciiLetters(utf8ToGbk("AB乑C")), utf8ToGbk("ab乑c"));
    EXPECT_EQ(propertyMatch(parsePageSelector(utf8ToGbk("innerText=乑X"))).value, utf8ToGbk("乑x"));
}

} // namespace
} // namespace dropship
