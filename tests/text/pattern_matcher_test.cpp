/*
 * Checks PatternMatcher, whose run compiles a pattern and scans a GBK subject. After a run,
 * matchCount and groupText read the results, with match and group numbers counted from 1. Each run
 * replaces the results of the one before, and a pattern that fails to compile leaves no matches
 * rather than raising an error. The option cases pin down case folding, line anchors and how empty
 * matches advance, and patterns taken from real pages pin down extraction. The lazy cases require
 * that a first-match run over a GbkPage decoded in steps gives the same groups as the same page
 * decoded whole.
 */
#include "text/gbk.h"
#include "text/pattern_matcher.h"
#include "text/text_ops.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace dropship {
namespace {

// The test sources are UTF-8, so every Chinese pattern, subject and expected group goes through
// this conversion to GBK bytes before use.
std::string g(std::string_view utf8) {
    return utf8ToGbk(utf8);
}

// Group 1 of every match of the last run.
std::vector<std::string> firstGroups(const PatternMatcher& matcher) {
    // Matches are numbered from 1 to matchCount, so a run without matches yields an empty list.
    std::vector<std::string> groups;
    for (int i = 1; i <= matcher.matchCount(); ++i)
        groups.push_back(matcher.groupText(i, 1));
    return groups;
}

// The three flags go to run in this order. The two-argument run used elsewhere ignores case and
// finds every match, as the upper-case SPAN on the trace page and the three matches over "aaa"
// show.
struct OptionCase {
    std::string name;
    std::string pattern;
    std::string subject;
    bool caseSensitive;
    bool multiLine;
    bool global;
    std::vector<std::string> expected; // group 1 of each match
};

class PatternOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(PatternOptionTest, MatchesLikeScriptRegExp) {
    const OptionCase& c = GetParam();
    PatternMatcher matcher;
    matcher.run(c.pattern, c.subject, c.caseSensitive, c.multiLine, c.global);
    EXPECT_EQ(firstGroups(matcher), c.expected);
}

using V = std::vector<std::string>;

// "." stops at both "\n" and "\r", while the class [\s|\S] takes any byte. "\r\n" ends a line as a
// whole, so "one" is caught without its "\r". Without multiLine, "$" matches only at the very end,
// not before a final "\n". After an empty match the scan moves one character: over "aa" empty
// matches land at 0, 1 and 2, and over the two bytes of one GBK character only at 0 and 2.
// Patterns that fail to compile, such as an open parenthesis or the range z-a, give no match.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternOptionTest,
    testing::Values(
        OptionCase{"IgnoresCaseByDefault", "(abc)", "ABC abc", false, true, true, V{"ABC", "abc"}},
        OptionCase{"CaseSensitiveOnRequest", "(abc)", "ABC abc", true, true, true, V{"abc"}},
        OptionCase{"DotStopsAtLineBreaks", "(a.c)", "a\nc a\rc abc", false, true, true, V{"abc"}},
        OptionCase{"ClassSpansLines", "(a[\\s|\\S]c)", "a\nc a\rc", false, true, true, V{"a\nc", "a\rc"}},
        OptionCase{"MultiLineAnchors", "^(\\w+)$", "one\r\ntwo\nthree", false, true, true,
                   V{"one", "two", "three"}},
        OptionCase{"SingleLineAnchors", "^(\\w+)$", "one\r\ntwo", false, false, true, V{}},
        OptionCase{"DollarIsEndOnly", "(x)$", "x\n", false, false, true, V{}},
        OptionCase{"FirstMatchOnly", "(\\d)", "1 2 3", false, true, false, V{"1"}},
        OptionCase{"EmptyMatchesAdvance", "(a*?)", "aa", false, true, true, V{"", "", ""}},
        OptionCase{"EmptyAndLongMatches", "(a*)", "baaa", false, true, true, V{"", "aaa", ""}},
        OptionCase{"EmptyMatchAdvancesWholeCharacter", "(x?)", g("张"), false, true, true, V{"", ""}},
        OptionCase{"DigitIsAscii", "(\\d+)", g("１２3"), false, true, true, V{"3"}},
        OptionCase{"NonCapturingAndLazy", "(?:<b>)?(.+?)</b>", "<b>x</b><b>y</b>", false, true, true,
                   V{"x", "y"}},
        OptionCase{"CountedRepetition", "(\\d{3})", "12345678", false, true, true, V{"123", "456"}},
        OptionCase{"ScriptUnicodeEscape", "(\\u5F20.)", g("张三"), false, true, true, V{g("张三")}},
        OptionCase{"ChineseText", g("订单号：(\\d+)"), g("订单号：123 订单号：45"), false, true, true,
                   V{"123", "45"}},
        OptionCase{"NoMatch", "(a)(b)", "xyz", false, true, true, V{}},
        OptionCase{"UnbalancedParenthesis", "(abc", "abc", false, true, true, V{}},
        OptionCase{"ReversedRange", "([z-a])", "abc", false, true, true, V{}},
        OptionCase{"EmptySubject", "(a*)", "", false, true, true, V{""}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// A group that took no part in the match reads as empty text, while the groups after it keep their
// own numbers.
TEST(PatternMatcher, UnsetOptionalGroupIsEmpty) {
    PatternMatcher matcher;
    matcher.run("(a)?(b)", "b");
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.groupText(1, 1), "");
    EXPECT_EQ(matcher.groupText(1, 2), "b");
}

// A number out of range on either side, including group 0 and negatives, gives empty text, so
// group 0 is not the whole match here.
TEST(PatternMatcher, NumbersOutOfRangeGiveEmptyText) {
    PatternMatcher matcher;
    matcher.run("(a)(b)", "ab ab");
    ASSERT_EQ(matcher.matchCount(), 2);
    EXPECT_EQ(matcher.groupText(2, 2), "b");
    for (const auto& [match, group] : {std::pair{0, 1}, {3, 1}, {1, 0}, {1, 3}, {-1, -1}})
        EXPECT_EQ(matcher.groupText(match, group), "") << match << "," << group;
}

// Results never carry over: a run with no match or a failed compile leaves matchCount at 0, and
// the next valid run on the same matcher works as on a fresh one.
TEST(PatternMatcher, RunReplacesPreviousMatches) {
    PatternMatcher matcher;
    matcher.run("(a)", "aaa");
    EXPECT_EQ(matcher.matchCount(), 3);
    matcher.run("(b)", "aaa");
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.groupText(1, 1), "");
    matcher.run("(a", "aaa");
    EXPECT_EQ(matcher.matchCount(), 0);
    matcher.run("(a)", "xa"); // the same pattern again after a failed compile
    EXPECT_EQ(firstGroups(matcher), V{"a"});
}

// Trace page of the logistics host: address block and waybill script.
const std::string kTracePatternA = g(
    R"re(收货地址[\s|\S]*?address">\s*([\s|\S]*?)<span class="em">(.*?)</span>\s*<span class="em">(.*?)</span>\s*<span class="em">(.*?)</span>)re");
// The greedy [\s|\S]* runs to the last " var cpName" in the subject, and the blank before "var" in
// the pattern needs the blank that indents that line on the page.
const std::string kTracePatternB = g(R"re(var mailNo = "(.*?)";[\s|\S]* var cpName = "(.*?)";)re");
// The third span is written in upper case, so the address pattern matches it only because the
// two-argument run ignores case.
const std::string kTracePage = g(R"(<html><head><meta charset="gbk"></head><body>
<div class="label">收货地址：</div>
<div class="address">
   浙江省 杭州市 西湖区 文三路 100号 <span class="em">310000</span>
   <span class="em">张三</span>
   <SPAN CLASS="em">13812345678</SPAN>
</div>
<script>
var mailNo = "7700123456789";
var step = 2;
 var cpName = "中通快递";
</script></body></html>)");

// Group 1 begins after the blanks eaten by \s* but keeps the blank before the first span, which is
// why it is trimmed before comparing.
TEST(TracePagePatterns, AddressBlock) {
    PatternMatcher matcher;
    matcher.run(kTracePatternA, kTracePage);
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(trimBlanks(matcher.groupText(1, 1)), g("浙江省 杭州市 西湖区 文三路 100号"));
    EXPECT_EQ(matcher.groupText(1, 2), "310000");
    EXPECT_EQ(matcher.groupText(1, 3), g("张三"));
    EXPECT_EQ(matcher.groupText(1, 4), "13812345678");
}

TEST(TracePagePatterns, Waybill) {
    PatternMatcher matcher;
    matcher.run(kTracePatternB, kTracePage);
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.groupText(1, 1), "7700123456789");
    EXPECT_EQ(matcher.groupText(1, 2), g("中通快递"));
}

// The page has a mailNo but no cpName, so the whole pattern fails and no partial groups are kept.
TEST(TracePagePatterns, PageWithoutWaybillHasNoMatch) {
    PatternMatcher matcher;
    matcher.run(kTracePatternB, g("<script>var mailNo = \"77\";</script>"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.groupText(1, 2), "");
}

// Order list of the wholesale site: pager and orders.
const std::string kListPatternP = g(R"re("value">(\d*?)</em>页)re");
// \d{16} takes the first sixteen digits that follow and has no boundary after them, so a longer
// number is cut. P's lazy \d*? still reaches "3" because "</em>" must follow it.
const std::string kListPatternR = g(R"re(下单时间：(.*?)</span>[\s|\S]*?订单号：(\d{16}))re");
const std::string kListPage = g(R"(<div class="pager">共<em class="value">3</em>页</div>
<div class="order"><span class="date">下单时间：2016-01-28 09:05:07</span>
  <div class="id">订单号：1234567890123456</div></div>
<div class="order"><span class="date">下单时间：2016-01-29 10:00:00</span>
  <div class="id">订单号：123456789012345</div></div>
<div class="order"><span class="date">下单时间：2016-01-30 11:00:00</span>
  <div class="id">订单号：98765432109876543</div></div>)");

TEST(OrderListPatterns, PageCount) {
    PatternMatcher matcher;
    matcher.run(kListPatternP, kListPage);
    ASSERT_GE(matcher.matchCount(), 1);
    EXPECT_EQ(textToNumber(matcher.groupText(1, 1)), 3);
}

// Match 2 keeps the second order's time because scanning resumes there, and the lazy span only
// grows forward until sixteen digits in a row appear.
TEST(OrderListPatterns, OrdersWithSixteenDigitNumbers) {
    PatternMatcher matcher;
    matcher.run(kListPatternR, kListPage);
    // The 15-digit order has no match of its own: its time pairs with the next 16 digits, cut
    // from the 17-digit number.
    ASSERT_EQ(matcher.matchCount(), 2);
    EXPECT_EQ(matcher.groupText(1, 1), "2016-01-28 09:05:07");
    EXPECT_EQ(matcher.groupText(1, 2), "1234567890123456");
    EXPECT_EQ(matcher.groupText(2, 1), "2016-01-29 10:00:00");
    EXPECT_EQ(matcher.groupText(2, 2), "9876543210987654");
}

// Order detail of the wholesale site: receiver, waybill and carrier.
const std::string kDetailPatternC = g(
    R"re(收货人：(?:<span>)?(.*?)(?:</span>)?</li>\s*<li>收货地址：(?:<span>)?(.*?)(?:</span>)?</li>\s*<li>手机：(?:<span>)?(.*?)(?:</span>)?</li>\s*<li>电话：(?:<span>)?(.*?)(?:</span>)?</li>)re");
// D spells "billNO" while the page writes billNo, so it relies on case folding. E stops at the
// next "&nbsp" and needs no semicolon.
const std::string kDetailPatternD = g(R"re(billNO="(.*?)")re");
const std::string kDetailPatternE = g(R"re(请咨询&nbsp;(.*?)&nbsp)re");

struct ReceiverCase {
    std::string name;
    std::string page;
    V groups; // groups 1 to 4 of C
};

class ReceiverBlockTest : public testing::TestWithParam<ReceiverCase> {};

TEST_P(ReceiverBlockTest, ReadsReceiver) {
    PatternMatcher matcher;
    // Removing "86-" first turns the phone "86-010-1234567" into "010-1234567" before C reads it.
    matcher.run(kDetailPatternC, replaceAll(GetParam().page, "86-", ""));
    ASSERT_EQ(matcher.matchCount(), 1);
    V groups;
    for (int group = 1; group <= 4; ++group)
        groups.push_back(matcher.groupText(1, group));
    EXPECT_EQ(groups, GetParam().groups);
}

// Each span tag may be present or absent. The lazy (.*?) stops before "</span>" because the
// optional group after it can take the tag, and \s* spans the "\r\n" and blanks between items. An
// empty span gives an empty group.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReceiverBlockTest,
    testing::Values(
        ReceiverCase{"WithSpans",
                     g("<ul><li>收货人：<span>李四</span></li>\r\n  <li>收货地址：<span>广东省 深圳市 "
                       "南山区</span></li>"
                       "<li>手机：<span>13912345678</span></li> <li>电话：<span></span></li></ul>"),
                     V{g("李四"), g("广东省 深圳市 南山区"), "13912345678", ""}},
        ReceiverCase{
            "WithoutSpansAndPhoneOnly",
            g("<li>收货人：王五</li><li>收货地址：北京市</li><li>手机：</li>\n<li>电话：86-010-1234567</li>"),
            V{g("王五"), g("北京市"), "", "010-1234567"}}),
    [](const testing::TestParamInfo<ReceiverCase>& info) { return info.param.name; });

TEST(OrderDetailPatterns, WaybillAndCarrier) {
    const std::string page =
        g(R"(<a billNo="YT1234567890" href="#">物流</a> 请咨询&nbsp;圆通速递&nbsp;电话)");
    PatternMatcher matcher;
    matcher.run(kDetailPatternD, page);
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.groupText(1, 1), "YT1234567890");
    matcher.run(kDetailPatternE, page);
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.groupText(1, 1), g("圆通速递"));
}

} // namespace
} // namespace dropship

namespace dropship {
namespace {

// First matches on a page decoded only as far as they need: the same match as on the whole page,
// wherever it lies against the decoding steps (1 KB, 2 KB, 4 KB, ... of GBK).
struct FirstMatchCase {
    std::string name;
    std::string pattern;
    bool multiLine;
    std::string page;
    // Trailing empty groups are dropped before comparing, so V{} stands for no match or for all
    // four groups empty.
    V groups; // every group of the first match; empty: no match
};

// filler bytes of markup (whole characters, blanks at the end), then text.
std::string after(std::size_t filler, std::string_view text) {
    // Only whole copies of the GBK markup are appended, so no character is split. Blanks then pad
    // the page to exactly filler bytes, and text starts at that byte.
    static const std::string markup = g("<td class=\"note\">现货 48小时内发货</td>\r\n");
    std::string page;
    while (page.size() + markup.size() <= filler)
        page += markup;
    page.resize(filler, ' ');
    return page + std::string(text);
}

class LazyFirstMatch : public testing::TestWithParam<FirstMatchCase> {};

TEST_P(LazyFirstMatch, GivesTheMatchOfTheWholePage) {
    const FirstMatchCase& c = GetParam();
    GbkPage page(c.page);
    PatternMatcher matcher;
    // A non-global run on a GbkPage that has not been decoded lets the matcher decode only as far
    // as it needs.
    matcher.run(c.pattern, page, false, c.multiLine, false);
    V groups;
    // A non-global run yields at most one match, and groups are read only when that match exists.
    for (int group = 1; matcher.matchCount() == 1 && group <= 4; ++group)
        groups.push_back(matcher.groupText(1, group));
    while (!groups.empty() && groups.back().empty())
        groups.pop_back();
    EXPECT_EQ(groups, c.groups);

    // The same page decoded whole first, the way the matcher worked before it decoded in steps.
    GbkPage whole(c.page);
    // The reference page is decoded in full before its run, and its match count and groups 1 to 4
    // must agree with those of the stepped run.
    whole.decodeAll();
    PatternMatcher reference;
    reference.run(c.pattern, whole, false, c.multiLine, false);
    EXPECT_EQ(reference.matchCount(), matcher.matchCount());
    for (int group = 1; group <= 4 && reference.matchCount() == 1; ++group)
        EXPECT_EQ(reference.groupText(1, group), matcher.groupText(1, group)) << group;
}

// Offsets place each match against the step ends. At 1015 the pager crosses the first step end.
// With "a" at byte 1022, the first step ends between "\r" and "\n". The 100 word characters
// starting at byte 1000 run past that end, so "\b" must not fire there. The greedy case has to
// decode about 30 000 more bytes to reach cpName "B". In EndOnlyDollar the twenty x before "\r\n"
// are not at the end, so only the final "xxx" matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, LazyFirstMatch,
    testing::Values(FirstMatchCase{"EarlyMatch", kListPatternP, true,
                                   after(100, g("共<em class=\"value\">7</em>页")) + after(50000, ""),
                                   V{"7"}},
                    FirstMatchCase{"MatchAcrossAStepEnd", kListPatternP, true,
                                   after(1015, g("共<em class=\"value\">12</em>页")) + after(9000, ""),
                                   V{"12"}},
                    FirstMatchCase{"LateMatch", kListPatternP, true,
                                   after(40000, g("共<em class=\"value\">3</em>页")), V{"3"}},
                    FirstMatchCase{"NoMatch", kListPatternP, true,
                                   after(40000, g("共<em class=\"total\">3</em>页")), V{}},
                    // Greedy: the last cpName of the whole page, far beyond the first one.
                    FirstMatchCase{"GreedyReachesTheLastOccurrence", kTracePatternB, true,
                                   after(10, "var mailNo = \"77\"; var cpName = \"A\";") +
                                       after(30000, " var cpName = \"B\";") + after(500, ""),
                                   V{"77", "B"}},
                    FirstMatchCase{"LazySpanAcrossSteps", kListPatternR, true,
                                   after(900, g("下单时间：2016-01-28 09:05:07</span>")) +
                                       after(5000, g("订单号：1234567890123456")),
                                   V{"2016-01-28 09:05:07", "1234567890123456"}},
                    // "$" at the end of a step is no end of the line: the line goes on in the next step.
                    FirstMatchCase{"LineEndAfterAStep", "(x+)$", true,
                                   after(1020, std::string(20, 'x') + "y\r\n") + "xx\r\n", V{"xx"}},
                    FirstMatchCase{"EndOnlyDollar", "(x+)$", false,
                                   after(1020, std::string(20, 'x') + "\r\n") + after(3000, "xxx"), V{"xxx"}},
                    FirstMatchCase{"CrLfAtAStepEnd", "a\\r\\n(b)", true, after(1022, "a\r\nb"), V{"b"}},
                    FirstMatchCase{"WordBoundaryAtAStepEnd", "(\\w+)\\b!", true,
                                   after(1000, std::string(100, 'w') + "!"), V{std::string(100, 'w')}}),
    [](const auto& info) { return info.param.name; });

// An early match leaves the rest of the page undecoded: the pager of a list page is found without
// decoding its orders.
TEST(LazyFirstMatchCost, EarlyMatchDecodesOnlyTheStartOfThePage) {
    // The pager lies about 100 bytes in and 500 000 bytes of filler follow, so an early stop must
    // leave most of the page undecoded.
    const std::string text = after(100, g("共<em class=\"value\">7</em>页")) + after(500000, "");
    GbkPage page(text);
    PatternMatcher matcher;
    matcher.run(kListPatternP, page, false, true, false);
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_FALSE(page.complete());
    // Fewer than 5000 bytes of UTF-8 shows that decoding stopped within the first steps.
    EXPECT_LT(page.utf8().size(), 5000u);
    // A global run over the same page decodes the rest once and still sees the same text.
    matcher.run(kListPatternP, page);
    EXPECT_TRUE(page.complete());
    EXPECT_EQ(page.utf8(), gbkToUtf8(text));
    EXPECT_EQ(matcher.groupText(1, 1), "7");
}

// Patterns shared between threads (compiled once for the program) match on each thread alone.
TEST(PatternMatcherThreads, SameTextOnEveryThread) {
    // Four threads run 200 rounds each, each round with its own matcher over the shared pattern
    // and page. Any round whose count or last group differs adds to the atomic counter, which must
    // stay at 0.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            for (int round = 0; round < 200; ++round) {
                PatternMatcher matcher;
                matcher.run(kListPatternR, kListPage);
                if (matcher.matchCount() != 2 || matcher.groupText(2, 2) != "9876543210987654")
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace dropship
