/*
 * Carries out the helpers every fuzz target shares: the failure path that prints an escaped detail
 * and aborts, a UTF-8 validator that counts characters, the front-to-back input reader, a
 * splitter, and a per-process scratch folder with a file writer. FuzzInput keeps only a view of
 * the bytes not yet read, so each call to byte, piece or rest consumes from the front, and the
 * order of a target's calls decides which bytes each piece gets. The scratch folder is made on
 * first use by a function-local static and removed by its destructor when the process exits.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace dropship::fuzz {

void fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) {
        // The detail is cut to 2000 bytes before escaping, since one escaped byte can take four
        // characters; " ..." marks the cut.
        const std::string shown = escaped(detail.substr(0, 2000));
        std::fprintf(stderr, "  %s%s\n", shown.c_str(), detail.size() > 2000 ? " ..." : "");
    }
    std::fflush(stderr);
    // Aborting rather than returning is what makes the run end as a crash.
    std::abort();
}

std::string escaped(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so input bytes that spell "\x41" read differently from an
        // escaped byte; a line feed prints as \x0A.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

long utf8CharacterCount(std::string_view text) {
    long count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return -1;
        }
        if (pos + length > text.size())
            return -1;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[pos + i]);
            if ((next & 0xC0) != 0x80)
                return -1;
            value = (value << 6) | (next & 0x3F);
        }
        // The least value each length may encode; E0 80 80 decodes to 0, below 0x800, so it is
        // overlong and gives -1.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // Past U+10FFFF is refused: F4 90 80 80 decodes to 0x110000.
        if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return -1;
        pos += length;
        ++count;
    }
    return count;
}

std::uint8_t FuzzInput::byte() {
    if (m_rest.empty())
        return 0;
    const auto value = static_cast<std::uint8_t>(m_rest.front());
    m_rest.remove_prefix(1);
    return value;
}

std::string_view FuzzInput::piece(char delimiter) {
    const std::size_t end = m_rest.find(delimiter);
    const std::string_view text = m_rest.substr(0, end);
    // Without the delimiter, end is npos, so substr takes all that is left and all is consumed;
    // otherwise the delimiter is dropped too, so "ab\ncd" gives "ab" and leaves "cd".
    m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
    return text;
}

std::string_view FuzzInput::rest() {
    const std::string_view text = m_rest;
    m_rest = {};
    return text;
}

std::vector<std::string_view> splitAt(std::string_view text, char delimiter) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t end = text.find(delimiter);
        // "a,,b" gives "a", "", "b"; a trailing delimiter gives a last empty piece.
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return pieces;
        text.remove_prefix(end + 1);
    }
}

namespace {

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::error_code error;
        // The error_code form makes a missing /dev/shm fall back instead of throwing.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "dropship-fuzz-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string that
        // then becomes the path.
        if (::mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a scratch folder", pattern);
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        // The error_code overload keeps the cleanup at exit from throwing.
        std::filesystem::remove_all(path, error);
    }
};

} // namespace

const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed final flush count as a failed write.
    out.close();
    check(out.good(), "cannot write the scratch file", file.string());
}

} // namespace dropship::fuzz
