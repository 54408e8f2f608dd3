#include "shipping/recipient_groups.h"

#include "shipping/order_matching.h"

#include <bit>
#include <cstring>

namespace dropship {
namespace {

constexpr std::uint32_t kUsed = 1u << 16;

std::uint64_t bytesOf(std::string_view part) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, part.data(), part.size()); // at most four bytes
    return bytes;
}

} // namespace

RecipientKey RecipientKey::of(std::string_view recipient, std::string_view mobile) {
    const std::string_view name = firstBytes(recipient, 2);
    const std::string_view head = firstBytes(mobile, 3);
    const std::string_view tail = lastBytes(mobile, 4);
    // The lengths go in with the bytes, so that parts of different lengths cannot run together.
    RecipientKey key;
    key.mobile = bytesOf(tail) | bytesOf(head) << 32 | static_cast<std::uint64_t>(tail.size()) << 56 |
                 static_cast<std::uint64_t>(head.size()) << 59 |
                 static_cast<std::uint64_t>(name.size()) << 62;
    key.name = static_cast<std::uint32_t>(bytesOf(name)) | kUsed;
    return key;
}

void RecipientGroups::clear() {
    m_slots.clear();
    m_count = 0;
}

void RecipientGroups::reserve(std::size_t groups) {
    const std::size_t slots = std::bit_ceil(2 * groups);
    if (slots > m_slots.size())
        grow(slots);
}

std::size_t RecipientGroups::hashOf(const RecipientKey& key) {
    // Multiplies carry every bit of a word into its high half, and each shift folds that half into
    // the low bits the table uses: the lengths at the top of the mobile word count too.
    std::uint64_t mixed = key.mobile * 0x9E3779B97F4A7C15ull;
    mixed = ((mixed ^ (mixed >> 32)) + key.name) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(mixed ^ (mixed >> 32));
}

std::uint32_t RecipientGroups::add(const RecipientKey& key) {
    if (2 * (m_count + 1) > m_slots.size())
        grow(m_slots.empty() ? 16 : 2 * m_slots.size());
    std::size_t at = hashOf(key) & mask();
    while ((m_slots[at].key.name & kUsed) != 0) {
        if (m_slots[at].key == key)
            return m_slots[at].group;
        at = (at + 1) & mask();
    }
    m_slots[at] = {key, static_cast<std::uint32_t>(m_count)};
    return static_cast<std::uint32_t>(m_count++);
}

std::uint32_t RecipientGroups::find(const RecipientKey& key) const {
    if (m_slots.empty())
        return kNone;
    for (std::size_t at = hashOf(key) & mask(); (m_slots[at].key.name & kUsed) != 0; at = (at + 1) & mask())
        if (m_slots[at].key == key)
            return m_slots[at].group;
    return kNone;
}

void RecipientGroups::grow(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    for (const Slot& slot : old) {
        if ((slot.key.name & kUsed) == 0)
            continue;
        std::size_t at = hashOf(slot.key) & mask();
        while ((m_slots[at].key.name & kUsed) != 0)
            at = (at + 1) & mask();
        m_slots[at] = slot;
    }
}

} // namespace dropship
