#include "text/gbk_page.h"

#include "text/gbk.h"

#include <algorithm>

namespace dropship {
namespace {

constexpr std::size_t kFirstStep = 1024;

} // namespace

GbkPage::GbkPage(std::string_view gbk)
    // Not filled: only what is decoded is touched, so a page decoded up to its pager costs no more
    // than that part of it.
    : m_gbk(gbk), m_utf8(std::make_unique_for_overwrite<char[]>(utf8RoomForGbk(gbk.size()))) {}

bool GbkPage::decodeMore() {
    if (complete())
        return false;
    decodeUntil(m_read + std::max(kFirstStep, m_read));
    return true;
}

void GbkPage::decodeAll() {
    if (!complete())
        decodeUntil(m_gbk.size());
}

void GbkPage::decodeUntil(std::size_t until) {
    until = std::min(until, m_gbk.size());
    // A CR at the end of a step would leave a pattern to wonder whether an LF follows.
    while (until < m_gbk.size() && m_gbk[until - 1] == '\r')
        ++until;
    const GbkDecoded step = decodeGbk(m_gbk, m_read, until, m_utf8.get() + m_written);
    m_read = step.next;
    m_written += step.written;
}

} // namespace dropship
