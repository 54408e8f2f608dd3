#pragma once
// The recipient groups of the purchase index: a group's key is what every pairing requires to be
// equal (the first two bytes of the recipient, the first three and the last four bytes of the
// mobile number), packed into two words, and the groups are found through an open-addressing table
// of those words. A list of a million rows has about as many groups: a string key per group in a
// node-based map made every look-up chase three pointers through memory, and building and freeing
// the groups mostly a matter of allocating them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dropship {

struct RecipientKey {
    std::uint64_t mobile = 0; // the mobile's parts and the three lengths
    std::uint32_t name = 0;   // the recipient's first bytes, and a bit that marks a used slot

    static RecipientKey of(std::string_view recipient, std::string_view mobile);
    bool operator==(const RecipientKey&) const = default;
};

// Keys to group numbers 0, 1, 2, ... in the order the keys were first added.
class RecipientGroups {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    void clear();
    void reserve(std::size_t groups);
    std::size_t size() const { return m_count; }
    // The key's group, added as the next group when it is new.
    std::uint32_t add(const RecipientKey& key);
    std::uint32_t find(const RecipientKey& key) const; // kNone when the key has no group

  private:
    struct Slot {
        RecipientKey key; // key.name without the used bit: a free slot
        std::uint32_t group = 0;
    };
    static std::size_t hashOf(const RecipientKey& key);
    std::size_t mask() const { return m_slots.size() - 1; }
    void grow(std::size_t slots);

    std::vector<Slot> m_slots; // a power of two, at most half full
    std::size_t m_count = 0;
};

} // namespace dropship
