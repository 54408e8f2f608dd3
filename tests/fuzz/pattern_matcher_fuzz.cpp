// Any pattern over any GBK subject with any options: a first-match run finds at most one match,
// numbers out of range give the empty text, a run of the same pattern again (the compiled pattern
// kept) finds the same, and every captured text is a piece of the subject when the subject converts
// to UTF-8 and back unchanged. Input: an options byte, the pattern on the first line, the subject.

#include "fuzz_support.h"
#include "text/gbk.h"
#include "text/pattern_matcher.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::uint8_t options = input.byte();
    const bool caseSensitive = (options & 1) != 0;
    const bool multiLine = (options & 2) != 0;
    const bool global = (options & 4) != 0;
    const std::string_view pattern = input.piece();
    const std::string_view subject = input.rest();

    PatternMatcher matcher;
    matcher.run(pattern, subject, caseSensitive, multiLine, global);
    const int matches = matcher.matchCount();
    check(matches >= 0, "a negative match count");
    check(global || matches <= 1, "a first-match run found more than one match");
    check(matcher.groupText(0, 1).empty() && matcher.groupText(matches + 1, 1).empty() &&
              matcher.groupText(1, 0).empty() && matcher.groupText(1, 1000).empty(),
          "a number out of range gave a text");

    const bool subjectRoundTrips = utf8ToGbk(gbkToUtf8(subject)) == subject;
    std::vector<std::string> groups;
    for (int match = 1; match <= std::min(matches, 50); ++match)
        for (int group = 1; group <= 20; ++group) {
            std::string text = matcher.groupText(match, group);
            if (subjectRoundTrips && !text.empty())
                check(subject.find(text) != std::string_view::npos, "a captured text is not in the subject",
                      text);
            groups.push_back(std::move(text));
        }

    matcher.run(pattern, subject, caseSensitive, multiLine, global);
    check(matcher.matchCount() == matches, "the same run again found another count");
    std::size_t next = 0;
    for (int match = 1; match <= std::min(matches, 50); ++match)
        for (int group = 1; group <= 20; ++group)
            check(matcher.groupText(match, group) == groups[next++], "the same run again captured otherwise");
    return 0;
}
