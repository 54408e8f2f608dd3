/*
 * Streams an XML part through the expat parser of XmlStream and copies the input to an output
 * callback, except for spans that subclass handlers drop or replace. Input is buffered in m_input,
 * starting at m_inputOffset. Handlers decide ranges with keepTo, dropTo and put, each of which
 * moves m_cursor forward. After each piece, every byte before the cursor is erased from the
 * buffer. Output collects in m_out and is handed to the callback once at least kOutputPiece bytes
 * have gathered, and whatever remains is handed over with the last piece.
 */
#include "sheets/xml_rewriter.h"

namespace dropship {

namespace {
constexpr std::size_t kOutputPiece = 1 << 16;
}

XmlRewriter::XmlRewriter(std::function<bool(std::string_view)> output) : m_output(std::move(output)) {}

bool XmlRewriter::rewrite(std::string_view piece, bool last) {
    // The piece is appended before it is fed, so handlers running inside feed can reach the
    // current event's bytes through eventBytes and keepTo.
    m_input.append(piece);
    const bool parsed = feed(piece, last);
    // After a well-formed last piece, every byte still undecided, including anything after the
    // root element, goes out unchanged.
    if (parsed && last)
        keepTo(m_inputOffset + m_input.size()); // what follows the root element
    m_input.erase(0, static_cast<std::size_t>(m_cursor - m_inputOffset));
    m_inputOffset = m_cursor;
    flush(last);
    return parsed && !m_outputFailed;
}

void XmlRewriter::keepTo(std::uint64_t offset) {
    // An offset at or behind the cursor is ignored, so keeping the same or an overlapping span
    // twice copies nothing twice.
    if (offset <= m_cursor)
        return;
    m_out.append(std::string_view(m_input).substr(static_cast<std::size_t>(m_cursor - m_inputOffset),
                                                  static_cast<std::size_t>(offset - m_cursor)));
    m_cursor = offset;
    flush(false);
}

void XmlRewriter::dropTo(std::uint64_t offset) {
    // Dropping only moves the cursor; the skipped bytes are erased from the buffer at the end of
    // rewrite.
    if (offset > m_cursor)
        m_cursor = offset;
}

void XmlRewriter::put(std::string_view text) {
    m_out.append(text);
    flush(false);
}

std::string_view XmlRewriter::eventBytes() const {
    const std::uint64_t offset = eventOffset();
    // An event that starts before the buffered input lies in bytes already decided and erased, so
    // an empty view comes back.
    if (offset < m_inputOffset)
        return {};
    return std::string_view(m_input).substr(static_cast<std::size_t>(offset - m_inputOffset), eventLength());
}

std::string_view XmlRewriter::eventName() const {
    const std::string_view tag = eventBytes();
    // Skips "<" or "</" and ends the name at the first blank, "/" or ">". For example, `<x:row
    // r="1">` gives "x:row".
    const std::size_t begin = tag.starts_with("</") ? 2 : 1;
    const std::size_t end = tag.find_first_of(" \t\r\n/>", begin);
    return tag.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::string XmlRewriter::eventPrefix() const {
    const std::string_view name = eventName();
    const std::size_t colon = name.find(':');
    // The colon stays in the prefix, so a local name can be appended to it directly to form a tag
    // in the same namespace.
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

void XmlRewriter::flush(bool always) {
    // Unless always is set, output waits until 64 KiB have gathered. When the callback fails, the
    // parser is stopped and m_out is discarded; all later output is dropped.
    if (m_outputFailed || m_out.empty() || (!always && m_out.size() < kOutputPiece))
        return;
    if (!m_output(m_out)) {
        m_outputFailed = true;
        stop();
    }
    m_out.clear();
}

// Runs of characters that need no escaping are copied with a single append. A carriage return is
// escaped everywhere, because XML line-end handling would turn a bare one into a newline. In an
// attribute, tab and newline become character references because attribute normalisation would
// turn them into spaces. For example, a"b becomes a&quot;b in an attribute but stays a"b in text.
void appendXmlEscaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* replacement = nullptr;
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '"':
            replacement = attribute ? "&quot;" : nullptr;
            break;
        case '\t':
            replacement = attribute ? "&#9;" : nullptr;
            break;
        case '\n':
            replacement = attribute ? "&#10;" : nullptr;
            break;
        case '\r':
            replacement = "&#13;";
            break;
        default:
            break;
        }
        if (!replacement)
            continue;
        out.append(text.substr(plain, i - plain));
        out.append(replacement);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

} // namespace dropship
