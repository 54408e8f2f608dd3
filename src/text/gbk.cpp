#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dropship {
namespace {

// A conversion descriptor per thread: opening one costs far more than converting a short cell, and
// iconv descriptors must not be shared between threads.
class Converter {
  public:
    Converter(const char* from, const char* to) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

// Converts one run of non-ASCII UTF-8; a character GBK lacks or a broken sequence becomes one "?"
// and the conversion goes on after it.
void convertRun(iconv_t cd, std::string_view input, std::string& out) {
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip the sequence the lead byte announces, but no ASCII after a
        // truncated one.
        const auto lead = static_cast<unsigned char>(*in);
        std::size_t skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        for (std::size_t i = 1; i < skip && i < inLeft; ++i) {
            if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) {
                skip = i;
                break;
            }
        }
        if (skip > inLeft)
            skip = inLeft;
        in += skip;
        inLeft -= skip;
        out.push_back('?');
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
}

// ASCII is the same in both encodings, so ASCII runs are copied and only the runs between them go
// through iconv.
std::string convertUtf8(std::string_view input, const Converter& converter) {
    std::string out;
    out.reserve(input.size());
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t runEnd = pos;
        while (runEnd < input.size() && static_cast<unsigned char>(input[runEnd]) < 0x80)
            ++runEnd;
        out.append(input.substr(pos, runEnd - pos));
        pos = runEnd;
        if (pos == input.size())
            break;
        while (runEnd < input.size() && static_cast<unsigned char>(input[runEnd]) >= 0x80)
            ++runEnd;
        const std::string_view run = input.substr(pos, runEnd - pos);
        if (converter.valid())
            convertRun(converter.get(), run, out);
        else
            out.append(run.size(), '?');
        pos = runEnd;
    }
    return out;
}

// What one GBK character becomes in UTF-8: up to three bytes (GBK holds only characters of the
// Basic Multilingual Plane) in the low bytes, first byte lowest, and their count in the top byte.
using PackedUtf8 = std::uint32_t;

constexpr PackedUtf8 kQuestionMark = (PackedUtf8{1} << 24) | '?';

PackedUtf8 packUtf8(std::string_view bytes) {
    PackedUtf8 packed = static_cast<PackedUtf8>(bytes.size()) << 24;
    for (std::size_t n = 0; n < bytes.size(); ++n)
        packed |= static_cast<PackedUtf8>(static_cast<unsigned char>(bytes[n])) << (8 * n);
    return packed;
}

// Whether bytes are exactly one UTF-8 character of at most three bytes: the decoder hands its
// output to PCRE2 without a validity check, so a table entry must never be anything else.
bool isOneShortUtf8Character(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > 3)
        return false;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length != bytes.size())
        return false;
    std::uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t n = 1; n < length; ++n) {
        const auto trail = static_cast<unsigned char>(bytes[n]);
        if ((trail & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (trail & 0x3F);
    }
    const std::uint32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
    return code >= smallest && !(code >= 0xD800 && code <= 0xDFFF);
}

// What the system's iconv makes of every GBK character, looked up instead of asked: one iconv call
// per character run cost more than the rest of a pattern search together. Built once per program
// from iconv itself, so the table and the conversion it replaces agree byte for byte.
struct GbkTable {
    // A lead byte 0x81..0xFE and any second byte: index (lead - 0x81) * 256 + second byte.
    std::array<PackedUtf8, 126 * 256> pairs{};
    // A byte 0x80..0xFF on its own (0x80, 0xFF, or a lead byte with nothing after it).
    std::array<PackedUtf8, 128> singles{};
};

// The UTF-8 of one GBK character, or "?" when iconv does not take it whole.
PackedUtf8 askIconv(iconv_t cd, std::string_view character) {
    char output[8];
    char* in = const_cast<char*>(character.data());
    std::size_t inLeft = character.size();
    char* out = output;
    std::size_t outLeft = sizeof output;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return kQuestionMark;
    const std::string_view bytes(output, sizeof output - outLeft);
    return isOneShortUtf8Character(bytes) ? packUtf8(bytes) : kQuestionMark;
}

// Splits UTF-8 output into its characters (a lead byte and the continuation bytes after it).
std::vector<std::string_view> characters(std::string_view utf8) {
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t length = 1;
        while (pos + length < utf8.size() && (static_cast<unsigned char>(utf8[pos + length]) & 0xC0) == 0x80)
            ++length;
        pieces.push_back(utf8.substr(pos, length));
        pos += length;
    }
    return pieces;
}

// All 256 second bytes of one lead byte in as few iconv calls as they allow, so that the table
// takes a few milliseconds to build instead of one call per pair: the output of the pairs iconv
// took is cut into characters, one per pair; a pair it refuses is "?", and the call goes on after
// it. Output of any other shape is not trusted, and the rest of the row is asked pair by pair.
void fillLeadRow(iconv_t cd, unsigned lead, PackedUtf8* row) {
    char input[512];
    for (unsigned second = 0; second < 256; ++second) {
        input[2 * second] = static_cast<char>(lead);
        input[2 * second + 1] = static_cast<char>(second);
    }
    const auto pair = [&input](unsigned second) { return std::string_view(input + 2 * second, 2); };
    char output[256 * 8];
    unsigned next = 0; // the first pair not in the table yet
    while (next < 256) {
        char* in = input + 2 * next;
        std::size_t inLeft = sizeof input - 2 * next;
        char* out = output;
        std::size_t outLeft = sizeof output;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &in, &inLeft, &out, &outLeft);
        const std::size_t consumed = sizeof input - 2 * next - inLeft;
        const std::vector<std::string_view> converted =
            characters(std::string_view(output, sizeof output - outLeft));
        if (consumed % 2 != 0 || converted.size() != consumed / 2) {
            for (; next < 256; ++next)
                row[next] = askIconv(cd, pair(next));
            return;
        }
        for (const std::string_view character : converted) {
            row[next] = isOneShortUtf8Character(character) ? packUtf8(character) : kQuestionMark;
            ++next;
        }
        if (next < 256) { // the pair iconv stopped at
            row[next] = askIconv(cd, pair(next));
            ++next;
        }
    }
}

std::unique_ptr<const GbkTable> buildGbkTable() {
    auto table = std::make_unique<GbkTable>(); // 130 KB: not on a job thread's stack
    table->pairs.fill(kQuestionMark);
    table->singles.fill(kQuestionMark);
    const iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        fillLeadRow(cd, lead, table->pairs.data() + (lead - 0x81) * 256);
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char single = static_cast<char>(byte);
        table->singles[byte - 0x80] = askIconv(cd, std::string_view(&single, 1));
    }
    iconv_close(cd);
    return table;
}

const GbkTable& gbkTable() {
    static const std::unique_ptr<const GbkTable> table = buildGbkTable();
    return *table;
}

// Whether all eight bytes of word lie in 0x81..0xFE: every top bit set, and no byte 0x80 or 0xFF.
bool allInLeadRange(std::uint64_t word) {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    const auto hasZeroByte = [](std::uint64_t value) { return ((value - kOnes) & ~value & kHigh) != 0; };
    return (word & kHigh) == kHigh && !hasZeroByte(word ^ kHigh) && !hasZeroByte(~word);
}

} // namespace

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

GbkDecoded decodeGbk(std::string_view gbk, std::size_t from, std::size_t until, char* out) {
    const GbkTable& table = gbkTable();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    until = std::min(until, size);
    char* const outStart = out;
    std::size_t pos = from;
    const auto put = [&out](PackedUtf8 packed) {
        // Four bytes stored, the count kept: the caller's room has a few bytes to spare.
        std::memcpy(out, &packed, sizeof packed);
        out += packed >> 24;
    };
    while (pos < until) {
#if defined(__SSE2__)
        // Markup is mostly ASCII: sixteen bytes at a time while they are.
        if (size - pos >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
            const std::size_t ascii = high == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(high));
            const std::size_t kept = std::min(ascii, until - pos);
            out += kept;
            pos += kept;
            if (ascii == 16 || pos >= until)
                continue;
        }
#endif
        if (bytes[pos] < 0x80) {
            *out++ = static_cast<char>(bytes[pos++]);
            continue;
        }
        // A run of Chinese text, character by character. A second byte may be ASCII; it belongs
        // to its character.
        do {
            const unsigned byte = bytes[pos];
            if (byte >= 0x81 && byte <= 0xFE && pos + 1 < size) {
                put(table.pairs[(byte - 0x81) * 256 + bytes[pos + 1]]);
                pos += 2;
            } else {
                put(table.singles[byte - 0x80]);
                ++pos;
            }
        } while (pos < until && bytes[pos] >= 0x80);
    }
    return {pos, static_cast<std::size_t>(out - outStart)};
}

std::string gbkToUtf8(std::string_view gbk) {
    // Pure ASCII needs no conversion, and many cells and answers are plain ASCII.
    if (isAscii(gbk))
        return std::string(gbk);
    // Decoded into room that is not filled first (three times the text), then copied at its size.
    constexpr std::size_t kOnStack = 1024;
    if (gbk.size() <= kOnStack) {
        char room[utf8RoomForGbk(kOnStack)];
        return std::string(room, decodeGbk(gbk, 0, gbk.size(), room).written);
    }
    const auto room = std::make_unique_for_overwrite<char[]>(utf8RoomForGbk(gbk.size()));
    return std::string(room.get(), decodeGbk(gbk, 0, gbk.size(), room.get()).written);
}

std::string utf8ToGbk(std::string_view utf8) {
    if (isAscii(utf8))
        return std::string(utf8);
    thread_local const Converter converter("UTF-8", "GBK");
    return convertUtf8(utf8, converter);
}

std::size_t gbkFind(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty() || needle.size() > text.size())
        return std::string_view::npos;
    // Walk character boundaries from the start: a match is only valid where a character begins.
    std::size_t boundary = from;
    while (boundary + needle.size() <= text.size()) {
        const std::size_t hit = text.find(needle, boundary);
        if (hit == std::string_view::npos || onCharacterBoundary(text, boundary, hit))
            return hit;
        // The hit began on the second byte of a character, so the next byte starts one.
        boundary = hit + 1;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> gbkSplit(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t hit = gbkFind(text, separator, start);
        if (hit == std::string_view::npos)
            break;
        pieces.push_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

bool endsLeadRangeRunOfEvenLength(std::string_view text, std::size_t knownBoundary, std::size_t position) {
    std::size_t runStart = position;
    while (runStart >= knownBoundary + sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + runStart - sizeof word, sizeof word);
        if (!allInLeadRange(word))
            break;
        runStart -= sizeof word;
    }
    while (runStart > knownBoundary && inGbkLeadRange(text[runStart - 1]))
        --runStart;
    return (position - runStart) % 2 == 0;
}

} // namespace dropship
