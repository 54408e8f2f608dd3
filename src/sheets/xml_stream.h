#pragma once
// An XML part parsed as it is unzipped, piece by piece, with expat: a worksheet of 100,000 rows
// never needs its whole text, or a tree of it, in memory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dropship {

class XmlStream {
  public:
    XmlStream();
    virtual ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Parses the next piece (last: the part ends with it). False on malformed XML (error() says
    // where, in Chinese) or once a handler called stop().
    bool feed(std::string_view piece, bool last);
    const std::string& error() const { return m_error; }
    bool stopped() const { return m_stopped; }

  protected:
    // Element names without their namespace prefix; attributes as expat gives them (name, value,
    // ..., null), their names with prefix.
    virtual void start(std::string_view name, const char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view) {}
    // Ends the parse from inside a handler.
    void stop();

    static std::string_view attribute(const char** attributes, std::string_view name);

    // Where the event being handled lies in the part: the offset of its first byte and its length
    // (an element's start: its whole tag; an end: its end tag, or nothing, at the end of the tag,
    // for an element written as one tag "<c/>").
    std::uint64_t eventOffset() const;
    std::size_t eventLength() const;

  private:
    struct Handlers;
    void* m_parser;
    std::string m_error;
    bool m_stopped = false;
};

} // namespace dropship
