#include "model/list_scan.h"

#include "text/gbk.h"

#include <bit>
#include <vector>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define DROPSHIP_X86_VECTORS 1
#endif

namespace dropship {
namespace {

constexpr std::size_t kSeparatorSize = 4;
constexpr std::size_t kLineEndSize = 2;

bool isSeparatorAt(const char* text, std::size_t size, std::size_t at) {
    return size - at >= kSeparatorSize && text[at] == '\xA1' && text[at + 1] == '\xFB' &&
           text[at + 2] == '\xA1' && text[at + 3] == '\xFA';
}

// The scan's state. Each scanning function works on a local copy, which the compiler keeps in
// registers: as members of an object in memory, every blank written through a char pointer would
// make it read them back.
struct ScanState {
    char* text;
    std::size_t size;
    std::size_t position;  // next byte to look at
    std::size_t lineStart; // of the line being scanned
    std::size_t boundary;  // a character starts here; no token begins before it
    std::size_t separators;
    std::uint32_t* cellEnds;
    std::size_t columns;
    std::size_t blanked;
    bool plain;        // of the line being scanned
    bool lineFeedNext; // the block before ended in the CR of a line end
    bool runGoesOnOdd; // the block before ended in a run of lead-range bytes, odd into it
    LineSink* sink;
};

// What a block of positions holds, a bit per position.
struct BlockMasks {
    std::uint32_t separators; // a whole separator starts here
    std::uint32_t lineEnds;   // CR LF starts here
    std::uint32_t nuls;
    std::uint32_t leadRange; // a byte 0x81..0xFE
    std::uint32_t breaks;    // CR or LF
    std::uint32_t arrows;    // "←", the first half of the separator, starts here
};

[[gnu::always_inline]] inline void endLine(ScanState& s, std::size_t at) {
    s.sink->line({s.lineStart, at,
                  std::span<const std::uint32_t>(s.cellEnds, std::min(s.separators, s.columns)), s.separators,
                  s.plain});
    s.lineStart = s.boundary = at + kLineEndSize;
    s.separators = 0;
    s.plain = true;
}

[[gnu::always_inline]] inline void addSeparator(ScanState& s, std::size_t at) {
    if (s.separators < s.columns)
        s.cellEnds[s.separators] = static_cast<std::uint32_t>(at - s.lineStart);
    ++s.separators;
    s.boundary = at + kSeparatorSize;
}

// The positions of a block whose byte is lead-range and an odd number of bytes into its run of
// lead-range bytes: a separator that starts there starts on the second byte of a character. A
// run starts on a character boundary (the byte before it is none, or ends a character), and in it
// every character is two bytes, so the boundaries are the even offsets. runGoesOnOdd carries, from
// one block to the next, whether a run that reaches over the block's end is odd there.
template <unsigned width> inline std::uint32_t oddOffsets(std::uint32_t lead, bool& runGoesOnOdd) {
    constexpr std::uint32_t all = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    constexpr std::uint32_t evenBits = 0x55555555u & all;
    constexpr std::uint32_t oddBits = 0xAAAAAAAAu & all;
    const std::uint32_t starts = lead & ~(lead << 1);
    // A run that goes on from the block before starts at bit 0 for this block, as if at an odd
    // position when bit 0 is odd into it.
    const std::uint32_t oddStarts = (starts & oddBits) | (runGoesOnOdd ? starts & 1u : 0u);
    // Adding each odd start clears its run: the bits of the runs that start at odd positions.
    const std::uint32_t inOddStartRuns = lead & ~(lead + oddStarts);
    const std::uint32_t odd = ((inOddStartRuns & evenBits) | (lead & ~inOddStartRuns & oddBits)) & all;
    runGoesOnOdd = ((lead >> (width - 1)) & 1u) != 0 && ((odd >> (width - 1)) & 1u) == 0;
    return odd;
}

// oddOffsets' runGoesOnOdd alone. A run that reaches the block's end from inside it started on a
// character boundary: its last byte is odd into it when the run is even long, and then the next
// block's first byte is even again. A block of lead-range bytes only leaves the parity as it was:
// its 32 or 16 bytes are an even number.
template <unsigned width> inline void carryRunOnly(std::uint32_t lead, bool& runGoesOnOdd) {
    const auto run = static_cast<unsigned>(std::countl_one(lead << (32 - width)));
    if (run < width)
        runGoesOnOdd = (run & 1u) != 0;
}

// What starts in a block, a bit per position.
struct BlockEvents {
    std::uint32_t separators; // separators on a character boundary
    std::uint32_t lineEnds;
    std::uint32_t oddities; // what makes a line not plain
};

// The events of a block of width positions from blockStart, its NUL bytes made blanks.
template <unsigned width>
[[gnu::always_inline]] inline BlockEvents classify(ScanState& s, std::size_t blockStart, BlockMasks masks) {
    for (std::uint32_t nuls = masks.nuls; nuls != 0; nuls &= nuls - 1) {
        s.text[blockStart + static_cast<std::size_t>(__builtin_ctz(nuls))] = ' ';
        ++s.blanked;
    }
    // Separators that start on the second byte of a character are no separators. Without a
    // separator in the block, only whether a run goes on odd into the next one is needed.
    const std::uint32_t hidden = masks.separators == 0
                                     ? (carryRunOnly<width>(masks.leadRange, s.runGoesOnOdd), 0u)
                                     : masks.separators & oddOffsets<width>(masks.leadRange, s.runGoesOnOdd);
    // CR and LF outside line ends, and "←" outside separators: rare, and all a line needs to be
    // marked as not plain.
    const std::uint32_t lineFeeds = (masks.lineEnds << 1) | (s.lineFeedNext ? 1u : 0u);
    s.lineFeedNext = (masks.lineEnds >> (width - 1)) & 1u;
    return {masks.separators & ~hidden, masks.lineEnds,
            (masks.breaks & ~masks.lineEnds & ~lineFeeds) | (masks.arrows & ~masks.separators) | hidden};
}

// The events of a block of width positions from blockStart, in order.
template <unsigned width>
[[gnu::always_inline]] inline void takeBlock(ScanState& s, std::size_t blockStart, BlockMasks masks) {
    const BlockEvents events = classify<width>(s, blockStart, masks);
    for (std::uint32_t bits = events.separators | events.lineEnds | events.oddities; bits != 0;
         bits &= bits - 1) {
        const auto bit = static_cast<unsigned>(__builtin_ctz(bits));
        const std::size_t at = blockStart + bit;
        if ((events.separators >> bit) & 1u)
            addSeparator(s, at);
        else if ((events.lineEnds >> bit) & 1u)
            endLine(s, at);
        else
            s.plain = false;
    }
}

// Byte by byte: the last bytes of the text, and processors without vector instructions.
void scanBytes(ScanState& state) {
    ScanState s = state;
    for (; s.position < s.size; ++s.position) {
        const std::size_t at = s.position;
        if (s.text[at] == '\0') {
            s.text[at] = ' ';
            ++s.blanked;
        } else if (s.text[at] == '\r' && at + 1 < s.size && s.text[at + 1] == '\n') {
            endLine(s, at);
            ++s.position;
        } else if (s.lineFeedNext && at == s.lineStart - 1) {
            // the LF of a line end whose CR the vector scan took
        } else if (s.text[at] == '\r' || s.text[at] == '\n') {
            s.plain = false;
        } else if (at >= s.boundary && isSeparatorAt(s.text, s.size, at) &&
                   onCharacterBoundary(std::string_view(s.text, s.size), s.boundary, at)) {
            addSeparator(s, at);
            s.position += kSeparatorSize - 1;
        } else if (s.text[at] == '\xA1' && at + 1 < s.size && s.text[at + 1] == '\xFB') {
            if (at >= s.boundary && isSeparatorAt(s.text, s.size, at))
                s.boundary = at + 1; // the second byte of a character
            s.plain = false;
        }
    }
    state = s;
}

#if defined(DROPSHIP_X86_VECTORS)
// The lead-range bits of block (0x81..0xFE: as signed bytes, -127..-2).
inline std::uint32_t leadRangeOf(__m128i block) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-128)), _mm_cmpgt_epi8(_mm_set1_epi8(-1), block))));
}

void scanSixteenAtATime(ScanState& state) {
    ScanState s = state;
    // Loads reach three bytes past the block.
    for (; s.size - s.position >= 16 + kSeparatorSize; s.position += 16) {
        const char* const block = s.text + s.position;
        const auto load = [block](int offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + offset));
        };
        const __m128i b0 = load(0);
        const __m128i b1 = load(1);
        const __m128i separators =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('\xA1')),
                                        _mm_cmpeq_epi8(b1, _mm_set1_epi8('\xFB'))),
                          _mm_and_si128(_mm_cmpeq_epi8(load(2), _mm_set1_epi8('\xA1')),
                                        _mm_cmpeq_epi8(load(3), _mm_set1_epi8('\xFA'))));
        const __m128i lineEnds =
            _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(b1, _mm_set1_epi8('\n')));
        const __m128i arrows = _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('\xA1')),
                                             _mm_cmpeq_epi8(b1, _mm_set1_epi8('\xFB')));
        const __m128i breaks =
            _mm_or_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(b0, _mm_set1_epi8('\n')));
        const BlockMasks masks{
            static_cast<std::uint32_t>(_mm_movemask_epi8(separators)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(lineEnds)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b0, _mm_setzero_si128()))),
            leadRangeOf(b0),
            static_cast<std::uint32_t>(_mm_movemask_epi8(breaks)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(arrows))};
        takeBlock<16>(s, s.position, masks);
    }
    state = s;
}

[[gnu::target("avx2")]] void scanThirtyTwoAtATime(ScanState& state) {
    ScanState s = state;
    for (; s.size - s.position >= 32 + kSeparatorSize; s.position += 32) {
        const char* const block = s.text + s.position;
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 2));
        const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 3));
        const __m256i arrows = _mm256_and_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8('\xA1')),
                                                _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('\xFB')));
        const __m256i separators =
            _mm256_and_si256(arrows, _mm256_and_si256(_mm256_cmpeq_epi8(b2, _mm256_set1_epi8('\xA1')),
                                                      _mm256_cmpeq_epi8(b3, _mm256_set1_epi8('\xFA'))));
        const __m256i lineEnds = _mm256_and_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8('\r')),
                                                  _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('\n')));
        const __m256i leadRange = _mm256_and_si256(_mm256_cmpgt_epi8(b0, _mm256_set1_epi8(-128)),
                                                   _mm256_cmpgt_epi8(_mm256_set1_epi8(-1), b0));
        const __m256i breaks = _mm256_or_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8('\r')),
                                               _mm256_cmpeq_epi8(b0, _mm256_set1_epi8('\n')));
        const __m256i nuls = _mm256_cmpeq_epi8(b0, _mm256_setzero_si256());
        const auto separatorStarts = static_cast<std::uint32_t>(_mm256_movemask_epi8(separators));
        BlockMasks masks{separatorStarts,
                         static_cast<std::uint32_t>(_mm256_movemask_epi8(lineEnds)),
                         0,
                         static_cast<std::uint32_t>(_mm256_movemask_epi8(leadRange)),
                         0,
                         separatorStarts};
        // CR, LF, NUL and "←" in one mask: almost always each is the start or the end of a line end
        // or a separator's start, and the three masks of their own are not needed.
        const auto rare = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(breaks, nuls), arrows)));
        const std::uint32_t explained =
            masks.separators | masks.lineEnds | (masks.lineEnds << 1) | (s.lineFeedNext ? 1u : 0u);
        if ((rare & ~explained) != 0) {
            masks.nuls = static_cast<std::uint32_t>(_mm256_movemask_epi8(nuls));
            masks.breaks = static_cast<std::uint32_t>(_mm256_movemask_epi8(breaks));
            masks.arrows = static_cast<std::uint32_t>(_mm256_movemask_epi8(arrows));
        }
        takeBlock<32>(s, s.position, masks);
    }
    state = s;
}
#endif

} // namespace

std::size_t scanListLines(char* text, std::size_t size, bool final, std::size_t columns, LineSink& sink,
                          ScanWidth width) {
    std::vector<std::uint32_t> cellEnds(columns);
    ScanState s{text, size, 0, 0, 0, 0, cellEnds.data(), columns, 0, true, false, false, &sink};
#if defined(DROPSHIP_X86_VECTORS)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && width == ScanWidth::Widest)
        scanThirtyTwoAtATime(s);
    if (width != ScanWidth::One)
        scanSixteenAtATime(s);
#else
    (void)width;
#endif
    scanBytes(s);
    if (final && s.lineStart < size)
        endLine(s, size);
    return s.blanked;
}

} // namespace dropship
