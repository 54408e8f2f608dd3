// The purchase readers' patterns (A, B: trace page; C, D, E: 1688 detail page; P, R: 1688 list page)
// and the readers themselves, each against two baselines measured in the same run on the same page:
//   std::regex (ECMAScript, ignoring case, multi-line) on the page already decoded to UTF-8, run the
//     way the reader runs the pattern: the first match (std::regex_search) or all (R);
//   PCRE2 with JIT called directly on the page already decoded to UTF-8, the pattern compiled once,
//     no UTF check: what matching alone costs, with nothing around it.
// Our side is what a reader pays per page: the GBK page decoded (as far as needed), the pattern run,
// for the readers also the groups converted back to GBK.
// Counters: ratio_vs_std_regex (goal <= 0.1 for every pattern), ratio_vs_pcre2_jit, and the three
// times in microseconds. All times are CPU time of the measuring thread (std::regex's in a child
// process on a 2 GiB stack, so that a stack overflow or a run past the limit is reported instead of
// ending the benchmark).

#include "../bench_timing.h"
#include "generated_pages.h"
#include "isolated_std_regex.h"
#include "purchases/page_patterns.h"
#include "purchases/purchase_details.h"
#include "purchases/wholesale_purchases.h"
#include "text/gbk.h"
#include "text/gbk_page.h"
#include "text/pattern_matcher.h"
#include "text/text_ops.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace dropship::bench {
namespace {

constexpr std::chrono::seconds kStdRegexLimit{300};
constexpr double kBaselineSeconds = 0.3; // how long each baseline is measured for

enum class Page { Trace, Detail, ListPagerFirst, ListPagerLast };

struct PatternCase {
    const char* name;
    std::string PagePatterns::*pattern;
    Page page;
    bool global;
};

const std::vector<PatternCase> kPatterns = {
    {"A", &PagePatterns::traceAddress, Page::Trace, false},
    {"B", &PagePatterns::traceWaybill, Page::Trace, false},
    {"C", &PagePatterns::detailReceiver, Page::Detail, false},
    {"D", &PagePatterns::detailBillNumber, Page::Detail, false},
    {"E", &PagePatterns::detailCarrier, Page::Detail, false},
    {"P_pager_first", &PagePatterns::listPageCount, Page::ListPagerFirst, false},
    {"P_pager_last", &PagePatterns::listPageCount, Page::ListPagerLast, false},
    {"R", &PagePatterns::listOrder, Page::ListPagerFirst, true},
};

// Size 0 is a page of the usual size, 1 ten times as large: trace pages of 300 and 3,000 steps
// (about 150 KB and 1.5 MB), detail pages of 100 and 1,000 item rows (about 50 KB and 0.5 MB), list
// pages of 50 and 500 orders (about 200 KB and 2 MB).
std::string makePage(Page page, int size) {
    const int scale = size == 0 ? 1 : 10;
    switch (page) {
    case Page::Trace:
        return tracePageGbk(300 * scale);
    case Page::Detail:
        // The reader takes "86-" out before it reads, and so do the baselines.
        return replaceAll(wholesaleDetailPageGbk(100 * scale), "86-", "");
    case Page::ListPagerFirst:
        return orderListPageGbk(50 * scale, false);
    case Page::ListPagerLast:
        return orderListPageGbk(50 * scale, true);
    }
    return {};
}

struct Pages {
    std::string gbk;
    std::string utf8;
};

const Pages& pages(Page page, int size) {
    static std::map<std::pair<Page, int>, Pages> made;
    auto [it, added] = made.try_emplace({page, size});
    if (added) {
        it->second.gbk = makePage(page, size);
        it->second.utf8 = gbkToUtf8(it->second.gbk);
    }
    return it->second;
}

// PCRE2 with JIT straight on UTF-8, with the options the pattern matcher gives it.
class DirectPcre2 {
  public:
    explicit DirectPcre2(const std::string& utf8Pattern) {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8Pattern.data()), utf8Pattern.size(),
                          PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
                              PCRE2_NEVER_BACKSLASH_C | PCRE2_CASELESS | PCRE2_MULTILINE,
                          &error, &offset, context);
        pcre2_compile_context_free(context);
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
        m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
        m_context = pcre2_match_context_create(nullptr);
        m_stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~DirectPcre2() {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
    }
    DirectPcre2(const DirectPcre2&) = delete;
    DirectPcre2& operator=(const DirectPcre2&) = delete;

    // The first match or all of them; how many.
    long run(const std::string& subject, bool global) {
        long matches = 0;
        std::size_t offset = 0;
        const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
        while (offset <= subject.size()) {
            if (pcre2_match(m_code, text, subject.size(), offset, PCRE2_NO_UTF_CHECK, m_data, m_context) < 0)
                break;
            ++matches;
            const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(m_data);
            if (!global)
                break;
            offset = vector[1] > vector[0] ? vector[1] : vector[0] + 1;
        }
        return matches;
    }

  private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
    pcre2_match_context* m_context = nullptr;
    pcre2_jit_stack* m_stack = nullptr;
};

struct Baseline {
    double stdRegexSeconds = 0; // 0 when std::regex did not finish
    std::string stdRegexFailure;
    long stdRegexMatches = 0;
    double pcre2Seconds = 0;
    long pcre2Matches = 0;
};

// One pattern over one page, measured once per program run.
const Baseline& baseline(const std::string& gbkPattern, const Pages& page, bool global) {
    static std::map<std::pair<std::string, const Pages*>, Baseline> measured;
    auto [it, added] = measured.try_emplace({gbkPattern, &page});
    if (!added)
        return it->second;
    Baseline& result = it->second;
    const std::string utf8Pattern = gbkToUtf8(gbkPattern);
    // One pass to learn the time, then enough passes for kBaselineSeconds.
    StdRegexOutcome outcome = runStdRegexIsolated(utf8Pattern, page.utf8, !global, 1, kStdRegexLimit);
    if (outcome.finished && outcome.secondsPerPass < kBaselineSeconds) {
        const int passes = static_cast<int>(kBaselineSeconds / std::max(outcome.secondsPerPass, 1e-7)) + 1;
        outcome =
            runStdRegexIsolated(utf8Pattern, page.utf8, !global, std::min(passes, 100000), kStdRegexLimit);
    }
    if (outcome.finished) {
        result.stdRegexSeconds = outcome.secondsPerPass;
        result.stdRegexMatches = outcome.matches;
    } else {
        result.stdRegexFailure = outcome.failure;
    }
    DirectPcre2 direct(utf8Pattern);
    result.pcre2Matches = direct.run(page.utf8, global);
    result.pcre2Seconds = threadSecondsPerCall(
        [&] { benchmark::DoNotOptimize(direct.run(page.utf8, global)); }, kBaselineSeconds);
    return result;
}

void report(benchmark::State& state, const char* name, double ours, const Baseline& base, long matches,
            const Pages& page) {
    state.SetLabel(name);
    state.counters["ours_us"] = ours * 1e6;
    state.counters["pcre2_jit_us"] = base.pcre2Seconds * 1e6;
    state.counters["ratio_vs_pcre2_jit"] = ours / base.pcre2Seconds;
    if (base.stdRegexSeconds > 0) {
        state.counters["std_regex_us"] = base.stdRegexSeconds * 1e6;
        state.counters["ratio_vs_std_regex"] = ours / base.stdRegexSeconds;
    } else {
        state.SetLabel(std::string(name) + ", std::regex " + base.stdRegexFailure);
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["page_KB"] = static_cast<double>(page.gbk.size()) / 1024.0;
}

// Our seconds per call of work over the benchmark's iterations.
double oursPerCall(benchmark::State& state, const std::function<void()>& work) {
    work(); // compiles the patterns, which happens once per program
    const double start = threadCpuSeconds();
    for (auto _ : state)
        work();
    return (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
}

void BM_Pattern(benchmark::State& state) {
    const PatternCase& c = kPatterns[static_cast<std::size_t>(state.range(0))];
    const Pages& page = pages(c.page, static_cast<int>(state.range(1)));
    const std::string& pattern = pagePatterns().*c.pattern;
    const Baseline& base = baseline(pattern, page, c.global);
    long matches = 0;
    const double ours = oursPerCall(state, [&] {
        GbkPage decoded(page.gbk);
        PatternMatcher matcher;
        matcher.run(pattern, decoded, false, true, c.global);
        matches = matcher.matchCount();
    });
    if (matches != base.pcre2Matches || (base.stdRegexSeconds > 0 && matches != base.stdRegexMatches))
        state.SkipWithError("the baselines found other matches");
    report(state, c.name, ours, base, matches, page);
}

void patternArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"pattern", "size"});
    for (std::size_t pattern = 0; pattern < kPatterns.size(); ++pattern)
        for (const int size : {0, 1})
            b->Args({static_cast<long>(pattern), size});
}
BENCHMARK(BM_Pattern)->Apply(patternArguments)->Unit(benchmark::kMicrosecond);

// A reader with every pattern it runs over its page: the baselines run the same patterns one after
// the other on the decoded page.
struct ReaderCase {
    const char* name;
    Page page;
    std::vector<std::string PagePatterns::*> patterns;
    bool global;
    std::function<long(std::string_view)> read; // how many things it read
};

const std::vector<ReaderCase>& readers() {
    static const std::vector<ReaderCase> all = {
        {"readTracePage",
         Page::Trace,
         {&PagePatterns::traceAddress, &PagePatterns::traceWaybill},
         false,
         [](std::string_view page) {
             const PurchaseDetails details = readTracePage(page);
             return static_cast<long>(!details.recipient.empty()) + !details.waybillNumber.empty();
         }},
        {"readWholesaleDetailPage",
         Page::Detail,
         {&PagePatterns::detailReceiver, &PagePatterns::detailBillNumber, &PagePatterns::detailCarrier},
         false,
         [](std::string_view page) {
             const PurchaseDetails details = readWholesaleDetailPage(page);
             return static_cast<long>(!details.recipient.empty()) + !details.waybillNumber.empty() +
                    !details.carrier.empty();
         }},
        {"wholesalePageCount",
         Page::ListPagerFirst,
         {&PagePatterns::listPageCount},
         false,
         [](std::string_view page) { return static_cast<long>(wholesalePageCount(page) > 0); }},
        {"wholesaleOrdersOnPage",
         Page::ListPagerFirst,
         {&PagePatterns::listOrder},
         true,
         [](std::string_view page) { return static_cast<long>(wholesaleOrdersOnPage(page).size()); }},
    };
    return all;
}

void BM_Reader(benchmark::State& state) {
    const ReaderCase& c = readers()[static_cast<std::size_t>(state.range(0))];
    const Pages& page = pages(c.page, static_cast<int>(state.range(1)));
    Baseline sum;
    for (const auto member : c.patterns) {
        const Baseline& one = baseline(pagePatterns().*member, page, c.global);
        sum.pcre2Seconds += one.pcre2Seconds;
        sum.pcre2Matches += one.pcre2Matches;
        if (one.stdRegexSeconds > 0 && sum.stdRegexFailure.empty()) {
            sum.stdRegexSeconds += one.stdRegexSeconds;
            sum.stdRegexMatches += one.stdRegexMatches;
        } else if (one.stdRegexSeconds == 0) {
            sum.stdRegexSeconds = 0;
            sum.stdRegexFailure = one.stdRegexFailure;
        }
    }
    long read = 0;
    const double ours = oursPerCall(state, [&] { read = c.read(page.gbk); });
    if (read != sum.pcre2Matches)
        state.SkipWithError("the reader read other things than the baselines found");
    report(state, c.name, ours, sum, read, page);
}

void readerArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"reader", "size"});
    for (std::size_t reader = 0; reader < readers().size(); ++reader)
        for (const int size : {0, 1})
            b->Args({static_cast<long>(reader), size});
}
BENCHMARK(BM_Reader)->Apply(readerArguments)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dropship::bench

BENCHMARK_MAIN();
