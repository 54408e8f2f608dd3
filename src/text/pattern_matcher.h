#pragma once
// Regular-expression matching over GBK pages with the dialect and options of the script engines
// the marketplace readers were written for (ECMAScript): case-insensitive, multi-line and global
// unless told otherwise, "." stops at CR and LF, \d \s \w are ASCII classes.
//
// A pattern is compiled and made into machine code once per program and options, whichever
// matcher or thread runs it first; the readers' few patterns then cost only their matching.

#include "text/gbk_page.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

class PatternMatcher {
  public:
    PatternMatcher();
    ~PatternMatcher();
    PatternMatcher(PatternMatcher&&) noexcept;
    PatternMatcher& operator=(PatternMatcher&&) noexcept;

    // Finds the matches of pattern (GBK text) in gbkSubject, replacing those of the last run.
    // global = false keeps only the first match. A pattern that does not compile finds nothing.
    void run(std::string_view pattern, std::string_view gbkSubject, bool caseSensitive = false,
             bool multiLine = true, bool global = true);
    // The same over a page that several patterns read: it is decoded once, and a first match only
    // as far as that match needs. The page must outlive the group texts of this run.
    void run(std::string_view pattern, GbkPage& page, bool caseSensitive = false, bool multiLine = true,
             bool global = true);

    int matchCount() const;
    // GBK text captured by group (1-based) of match (1-based); empty for a group that took no part
    // and for numbers out of range.
    std::string groupText(int match, int group) const;

    struct Compiled;

  private:
    std::shared_ptr<const Compiled> m_compiled; // the pattern of the last run
    std::unique_ptr<GbkPage> m_ownPage;         // the page of a run given GBK bytes
    const GbkPage* m_page = nullptr;            // the page of the last run
    std::size_t m_groupCount = 0;
    std::vector<std::size_t> m_offsets; // per match: start and end of each group 0..m_groupCount
};

} // namespace dropship
