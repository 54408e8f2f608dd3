#include "text/pattern_matcher.h"

#include "text/gbk.h"

#include <mutex>
#include <unordered_map>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace dropship {

struct PatternMatcher::Compiled {
    pcre2_code* code = nullptr;
    std::size_t groupCount = 0;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() { pcre2_code_free(code); }
};

namespace {

using Compiled = PatternMatcher::Compiled;

// Whether the byte is the first byte of a UTF-8 character.
bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

std::uint32_t compileOptions(bool caseSensitive, bool multiLine) {
    // ALT_BSUX gives \uXXXX and \xXX their ECMAScript meaning; MATCH_UNSET_BACKREF lets a
    // reference to a group that took no part match the empty text, as ECMAScript does.
    std::uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
                            PCRE2_NEVER_BACKSLASH_C;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    options |= multiLine ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    return options;
}

std::shared_ptr<const Compiled> compile(std::string_view gbkPattern, std::uint32_t options) {
    const std::string utf8Pattern = gbkToUtf8(gbkPattern);
    // Line breaks are CR, LF and CR LF: "." stops at either, "^" and "$" see both.
    pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    auto compiled = std::make_shared<Compiled>();
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8Pattern.data()), utf8Pattern.size(),
                                   options, &error, &errorOffset, compileContext);
    pcre2_compile_context_free(compileContext);
    if (compiled->code == nullptr)
        return nullptr;
    // Machine code for whole subjects and for the growing start of a page a first match is looked
    // for in. Without JIT support the interpreter matches the same, only slower.
    pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    std::uint32_t captures = 0;
    pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    compiled->groupCount = captures;
    return compiled;
}

// Every pattern compiled so far, by options and GBK text. The product runs a handful; a bound
// keeps a caller of endless different patterns (a fuzzer) from growing it for ever.
class PatternCache {
  public:
    std::shared_ptr<const Compiled> get(std::string_view gbkPattern, std::uint32_t options) {
        std::string key(reinterpret_cast<const char*>(&options), sizeof options);
        key += gbkPattern;
        std::lock_guard lock(m_mutex);
        if (const auto found = m_patterns.find(key); found != m_patterns.end())
            return found->second;
        if (m_patterns.size() >= kMostPatterns)
            m_patterns.clear(); // matchers still running one keep theirs
        std::shared_ptr<const Compiled> compiled = compile(gbkPattern, options);
        m_patterns.emplace(std::move(key), compiled); // a pattern that does not compile is remembered too
        return compiled;
    }

  private:
    static constexpr std::size_t kMostPatterns = 64;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const Compiled>> m_patterns; // guarded by m_mutex
};

PatternCache& patternCache() {
    static PatternCache cache;
    return cache;
}

// The machine code's stack and the match context that hands it over, one per thread: neither may
// be used by two matches at once, and making them for every run cost more than a short match.
class ThreadMatchResources {
  public:
    ThreadMatchResources()
        : m_context(pcre2_match_context_create(nullptr)),
          m_stack(pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr)) {
        if (m_context != nullptr && m_stack != nullptr)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~ThreadMatchResources() {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
    }
    ThreadMatchResources(const ThreadMatchResources&) = delete;
    ThreadMatchResources& operator=(const ThreadMatchResources&) = delete;
    pcre2_match_context* context() const { return m_context; }

  private:
    pcre2_match_context* m_context;
    pcre2_jit_stack* m_stack;
};

pcre2_match_context* threadMatchContext() {
    thread_local const ThreadMatchResources resources;
    return resources.context();
}

struct MatchData {
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

int match(const Compiled& compiled, std::string_view subject, std::size_t offset, std::uint32_t options,
          pcre2_match_data* data) {
    // The decoder only ever gives valid UTF-8, so PCRE2 need not check it: the check scans the
    // rest of the page on every call.
    return pcre2_match(compiled.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                       options | PCRE2_NO_UTF_CHECK, data, threadMatchContext());
}

} // namespace

PatternMatcher::PatternMatcher() = default;
PatternMatcher::~PatternMatcher() = default;
PatternMatcher::PatternMatcher(PatternMatcher&&) noexcept = default;
PatternMatcher& PatternMatcher::operator=(PatternMatcher&&) noexcept = default;

void PatternMatcher::run(std::string_view pattern, std::string_view gbkSubject, bool caseSensitive,
                         bool multiLine, bool global) {
    m_ownPage = std::make_unique<GbkPage>(gbkSubject);
    // The subject's bytes are only read while this run lasts; the group texts come from the page.
    run(pattern, *m_ownPage, caseSensitive, multiLine, global);
}

void PatternMatcher::run(std::string_view pattern, GbkPage& page, bool caseSensitive, bool multiLine,
                         bool global) {
    m_offsets.clear();
    m_groupCount = 0;
    m_page = &page;
    if (m_ownPage && m_ownPage.get() != &page)
        m_ownPage.reset();

    m_compiled = patternCache().get(pattern, compileOptions(caseSensitive, multiLine));
    if (!m_compiled)
        return;
    m_groupCount = m_compiled->groupCount;
    const MatchData matchData(m_compiled->code);
    const auto keep = [this, &matchData] {
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData.data);
        m_offsets.insert(m_offsets.end(), vector, vector + 2 * (m_groupCount + 1));
    };

    if (!global) {
        // Only as much of the page as the first match needs. Told that more text may follow, PCRE2
        // answers a complete match only when more text could not change it (the one it would find
        // in the whole page), a partial one where it could, and no match when none can start in
        // what it saw.
        std::size_t offset = 0;
        while (true) {
            const bool whole = page.complete();
            const int rc =
                match(*m_compiled, page.utf8(), offset, whole ? 0 : PCRE2_PARTIAL_HARD, matchData.data);
            if (rc >= 0) {
                keep();
                return;
            }
            if (whole || (rc != PCRE2_ERROR_PARTIAL && rc != PCRE2_ERROR_NOMATCH))
                return;
            offset =
                rc == PCRE2_ERROR_PARTIAL ? pcre2_get_ovector_pointer(matchData.data)[0] : page.utf8().size();
            page.decodeMore();
        }
    }

    page.decodeAll();
    const std::string_view subject = page.utf8();
    std::size_t offset = 0;
    while (offset <= subject.size()) {
        if (match(*m_compiled, subject, offset, 0, matchData.data) < 0)
            break;
        keep();
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData.data);
        const std::size_t start = vector[0];
        const std::size_t end = vector[1];
        if (end > start) {
            offset = end;
            continue;
        }
        // An empty match: go on one character further, as ECMAScript does.
        offset = std::max(start, end) + 1;
        while (offset < subject.size() && !startsCharacter(subject[offset]))
            ++offset;
    }
}

int PatternMatcher::matchCount() const {
    const std::size_t perMatch = 2 * (m_groupCount + 1);
    return static_cast<int>(m_offsets.size() / perMatch);
}

std::string PatternMatcher::groupText(int match, int group) const {
    if (match < 1 || match > matchCount() || group < 1 || static_cast<std::size_t>(group) > m_groupCount)
        return {};
    const std::size_t at =
        (static_cast<std::size_t>(match) - 1) * 2 * (m_groupCount + 1) + 2 * static_cast<std::size_t>(group);
    const std::size_t start = m_offsets[at];
    const std::size_t end = m_offsets[at + 1];
    if (start == PCRE2_UNSET || end <= start)
        return {};
    return utf8ToGbk(m_page->utf8().substr(start, end - start));
}

} // namespace dropship
