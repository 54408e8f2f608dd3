/*
 * Wraps an expat parser that is fed a part in pieces. Start, end and character-data events are
 * forwarded to a subclass's virtual handlers, with element names stripped of their prefix.
 * Malformed input records a Chinese error naming the line and column. A handler's call to stop()
 * halts expat. After either, feed refuses every later piece.
 */
#include "sheets/xml_stream.h"

#include "sheets/xlsx_package.h"

#include <expat.h>

namespace dropship {

// expat calls plain functions and passes the user data set in the constructor; these functions
// cast it back to the stream and dispatch to the virtual handlers.
struct XmlStream::Handlers {
    static void start(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<XmlStream*>(self)->start(localName(name), attributes);
    }
    static void end(void* self, const XML_Char* name) { static_cast<XmlStream*>(self)->end(localName(name)); }
    // expat may deliver one run of text in several calls, so a handler sees text in fragments.
    static void text(void* self, const XML_Char* text, int length) {
        static_cast<XmlStream*>(self)->text(std::string_view(text, static_cast<std::size_t>(length)));
    }
};

// The encoding passed here overrides any encoding the document declares, so every part is parsed
// as UTF-8.
XmlStream::XmlStream() : m_parser(XML_ParserCreate("UTF-8")) {
    auto* parser = static_cast<XML_Parser>(m_parser);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Handlers::start, &Handlers::end);
    XML_SetCharacterDataHandler(parser, &Handlers::text);
}

XmlStream::~XmlStream() {
    XML_ParserFree(static_cast<XML_Parser>(m_parser));
}

bool XmlStream::feed(std::string_view piece, bool last) {
    // An expat parser cannot go on after an error or a stop, so false comes back at once.
    if (m_stopped || !m_error.empty())
        return false;
    auto* parser = static_cast<XML_Parser>(m_parser);
    if (XML_Parse(parser, piece.data(), static_cast<int>(piece.size()), last ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_OK)
        return true;
    // A failure caused by stop() is not reported as malformed XML. expat counts columns from 0,
    // hence the +1.
    if (!m_stopped)
        m_error = "不是有效的XML（第 " + std::to_string(XML_GetCurrentLineNumber(parser)) + " 行第 " +
                  std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + " 列）";
    return false;
}

void XmlStream::stop() {
    m_stopped = true;
    XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
}

// Compares local names, so a prefixed attribute matches its bare name. A missing attribute gives
// an empty view, the same as an empty value.
std::string_view XmlStream::attribute(const char** attributes, std::string_view name) {
    for (const char** a = attributes; a[0]; a += 2)
        if (localName(a[0]) == name)
            return a[1];
    return {};
}

// Meaningful only while a handler runs; the byte index counts from the start of the whole part,
// across all pieces.
std::uint64_t XmlStream::eventOffset() const {
    return static_cast<std::uint64_t>(XML_GetCurrentByteIndex(static_cast<XML_Parser>(m_parser)));
}

std::size_t XmlStream::eventLength() const {
    return static_cast<std::size_t>(XML_GetCurrentByteCount(static_cast<XML_Parser>(m_parser)));
}

} // namespace dropship
