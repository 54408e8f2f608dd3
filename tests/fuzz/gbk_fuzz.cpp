// Bytes of any kind through the GBK conversions and the GBK scanners: GBK to UTF-8 gives valid
// UTF-8 that converts back and forth unchanged, valid UTF-8 keeps its number of characters through
// GBK (a character GBK lacks becomes one "?"), the character boundaries the scanners see are those
// of a walk from the start, and a split joined again gives the text.

#include "fuzz_support.h"
#include "text/gbk.h"

#include <algorithm>

namespace {

using namespace dropship;
using namespace dropship::fuzz;

// Whether a GBK character starts at each position, walking from the start.
std::vector<bool> boundariesOf(std::string_view text) {
    std::vector<bool> starts(text.size(), false);
    for (std::size_t pos = 0; pos < text.size();) {
        starts[pos] = true;
        const auto byte = static_cast<unsigned char>(text[pos]);
        pos += byte >= 0x81 && byte <= 0xFE && pos + 1 < text.size() ? 2 : 1;
    }
    return starts;
}

void checkScanners(std::string_view text, std::string_view separator) {
    const std::vector<bool> starts = boundariesOf(text);
    for (std::size_t pos = 0; pos < text.size(); ++pos)
        check(onCharacterBoundary(text, 0, pos) == starts[pos], "a character boundary seen wrongly",
              std::to_string(pos));
    if (separator.empty())
        return;

    // gbkFind: the first occurrence on a boundary, from every boundary.
    for (std::size_t from = 0; from < text.size(); ++from) {
        if (!starts[from])
            continue;
        std::size_t expected = std::string_view::npos;
        for (std::size_t pos = from; pos + separator.size() <= text.size(); ++pos)
            if (starts[pos] && text.substr(pos, separator.size()) == separator) {
                expected = pos;
                break;
            }
        check(gbkFind(text, separator, from) == expected, "gbkFind found another position",
              std::to_string(from));
    }

    const std::vector<std::string_view> pieces = gbkSplit(text, separator);
    if (text.empty()) {
        check(pieces.empty(), "an empty text was split into pieces");
        return;
    }
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        joined += std::string(i == 0 ? "" : separator) + std::string(pieces[i]);
    check(joined == text || joined + std::string(separator) == text, "the pieces do not join to the text",
          joined);
    for (std::string_view piece : pieces)
        check(gbkFind(piece, separator) == std::string_view::npos, "a piece holds the separator", piece);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string_view separator = input.piece().substr(0, 8);
    const std::string_view text = input.rest();

    const std::string utf8 = gbkToUtf8(text);
    check(utf8CharacterCount(utf8) >= 0, "GBK to UTF-8 gave invalid UTF-8", text);
    const std::string gbk = utf8ToGbk(utf8);
    check(gbkToUtf8(gbk) == utf8, "a converted text does not convert back unchanged", text);
    check(isAscii(text) == std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
          "isAscii is wrong");
    if (const long characters = utf8CharacterCount(text); characters >= 0) {
        const std::string back = gbkToUtf8(utf8ToGbk(text));
        check(utf8CharacterCount(back) == characters, "UTF-8 through GBK changed its number of characters",
              text);
    }
    if (text.size() <= 2048)
        checkScanners(text, separator);
    return 0;
}
