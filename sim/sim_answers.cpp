/*
 * Helpers that route handlers use to build answers: plain pages, redirects, Set-Cookie values, GBK
 * JSON strings and the value of the "_nk_" account cookie. For that cookie, GBK text is converted
 * with gbkToUtf8, split into code points, and each code point is escaped.
 */
#include "sim/sim_server.h"
#include "text/gbk.h"

#include <cstdint>

namespace dropship::sim {
namespace {

// Code points of a UTF-8 text (the text comes from gbkToUtf8, so it is well formed).
std::vector<std::uint32_t> codePoints(std::string_view utf8) {
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, else four.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte (0x7F >> 2 is 0x1F for two bytes, 0x0F
        // for three, 0x07 for four), and each continuation byte then adds six bits.
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Writes the low `digits` nibbles in upper-case hex, filled from the right and dropping any higher
// digits, so hex(0x2D, 2) gives "2D".
std::string hex(std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return out;
}

bool isAsciiAlnum(std::uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

Response htmlPage(std::string gbkBody, int status) {
    Response response;
    response.status = status;
    response.body = std::move(gbkBody);
    return response;
}

Response redirectTo(std::string location, int status) {
    Response response;
    response.status = status;
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

std::string setCookieHeader(std::string_view name, std::string_view value, std::string_view domain,
                            bool httpOnly) {
    std::string header = std::string(name) + "=" + std::string(value);
    if (!domain.empty())
        header += "; Domain=." + std::string(domain);
    header += "; Path=/";
    if (httpOnly)
        header += "; HttpOnly";
    return header;
}

std::string gbkJsonString(std::string_view utf8) {
    std::string out = "\"";
    // Escaping runs on the GBK bytes after conversion: each '"' or '\\' byte gets a backslash in
    // front.
    for (const char c : utf8ToGbk(utf8)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string nickCookieValue(std::string_view gbkAccount) {
    std::string value;
    for (std::uint32_t point : codePoints(gbkToUtf8(gbkAccount))) {
        if (isAsciiAlnum(point)) {
            value += static_cast<char>(point);
        } else if (point < 0x80) {
            // Other ASCII bytes are percent-escaped: '-' (0x2D) becomes "%2D".
            value += "%" + hex(point, 2);
        } else if (point < 0x10000) {
            value += "%5Cu" + hex(point, 4);
        } else {
            // Beyond U+FFFF the code point becomes a UTF-16 surrogate pair: U+1F600 has offset
            // 0xF600, which gives "%5CuD83D%5CuDE00".
            const std::uint32_t offset = point - 0x10000;
            value += "%5Cu" + hex(0xD800 + (offset >> 10), 4) + "%5Cu" + hex(0xDC00 + (offset & 0x3FF), 4);
        }
    }
    return value;
}

} // namespace dropship::sim
