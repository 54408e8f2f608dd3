#pragma once
// A GBK page decoded to UTF-8 once, for all the patterns a reader runs over it, and only as far as
// they need: the pager of a list page sits near its top, and decoding the whole page for it cost
// more than finding it.

#include <cstddef>
#include <memory>
#include <string_view>

namespace dropship {

class GbkPage {
  public:
    // The bytes are read, not copied: they must stay while more of the page is decoded.
    explicit GbkPage(std::string_view gbk);
    GbkPage(const GbkPage&) = delete;
    GbkPage& operator=(const GbkPage&) = delete;

    // The UTF-8 of the characters decoded so far: always valid UTF-8, always whole characters,
    // and the text it starts with never changes as more is decoded.
    std::string_view utf8() const { return {m_utf8.get(), m_written}; }
    bool complete() const { return m_read >= m_gbk.size(); }
    // Decodes about as much again as there is (at least a kilobyte of GBK); false when nothing was
    // left. A step never ends between a CR and what follows it, so a line end is seen whole.
    bool decodeMore();
    void decodeAll();

  private:
    void decodeUntil(std::size_t until);

    std::string_view m_gbk;
    std::unique_ptr<char[]> m_utf8; // room for the whole page, so views of it stay valid
    std::size_t m_read = 0;         // GBK bytes decoded
    std::size_t m_written = 0;      // UTF-8 bytes they gave
};

} // namespace dropship
