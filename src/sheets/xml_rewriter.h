#pragma once
// An XML part passed on byte for byte as it is parsed, except the spans its handlers leave out or
// replace: a workbook part keeps everything this program does not understand exactly as its writer
// wrote it, and a large part never needs to be held whole.

#include "sheets/xml_stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dropship {

class XmlRewriter : public XmlStream {
  public:
    // output receives the rewritten part in pieces; false from it ends the rewriting.
    explicit XmlRewriter(std::function<bool(std::string_view)> output);

    // Parses the next piece of the part and passes on what is decided; with last, the rest. False
    // on malformed XML (error()), or when the output failed (outputFailed()).
    bool rewrite(std::string_view piece, bool last);
    bool outputFailed() const { return m_outputFailed; }

  protected:
    // The input up to offset goes out as it is / is left out; offsets only move forward.
    void keepTo(std::uint64_t offset);
    void dropTo(std::uint64_t offset);
    // New text at the point reached by keepTo or dropTo.
    void put(std::string_view text);
    std::uint64_t eventEnd() const { return eventOffset() + eventLength(); }
    // The bytes of the event being handled (a start tag, an end tag).
    std::string_view eventBytes() const;
    // The element's name as the tag writes it ("x:row"), and its prefix ("x:", or empty).
    std::string_view eventName() const;
    std::string eventPrefix() const;

  private:
    void flush(bool always);

    std::function<bool(std::string_view)> m_output;
    std::string m_input; // input from m_inputOffset on, not yet kept or dropped
    std::uint64_t m_inputOffset = 0;
    std::uint64_t m_cursor = 0; // everything before it is decided
    std::string m_out;
    bool m_outputFailed = false;
};

// Text for XML: & < > escaped, and in an attribute value also " and the blanks a parser would
// turn into spaces.
void appendXmlEscaped(std::string& out, std::string_view text, bool attribute);

} // namespace dropship
