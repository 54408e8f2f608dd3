#pragma once
// The cells of one list row packed into a single allocation: a list holds 100,000 rows of 13 or
// 14 cells, and one string per cell would make loading and saving such a list mostly a matter of
// allocating memory.
//
// The cells are kept the way the list file holds them, each followed by the separator "←→": a
// line of the file becomes a row with one copy, and a row that needs no mending goes back into the
// file with one copy.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace dropship {

inline constexpr std::string_view kListSeparator = "\xA1\xFB\xA1\xFA"; // "←→" in GBK

class PackedRow {
  public:
    PackedRow() = default;
    // Cells beyond columnCount are dropped; missing cells are empty.
    PackedRow(std::span<const std::string_view> cells, int columnCount);
    // A row from a line that holds every cell followed by the separator: cellEnds[k] is where cell
    // k ends in line (its separator follows), and line ends with the last separator. plain: no cell
    // holds CR, LF, NUL or "←" (the caller looked).
    PackedRow(std::string_view line, std::span<const std::uint32_t> cellEnds, bool plain);

    int columnCount() const { return m_bytes ? static_cast<int>(readWord(0) & kColumnBits) : 0; }
    // Whether line() can go into a list file as it is: no cell holds CR, LF, NUL or "←" (the
    // separator's first half), and none ends in the first byte of a character.
    bool plain() const { return m_bytes && (readWord(0) & kPlainBit) != 0; }
    std::string_view cell(int column) const;         // empty for a column out of range
    void setCell(int column, std::string_view text); // does nothing for a column out of range
    // Every cell followed by the separator, as a list file line holds the row (without its CR LF).
    std::string_view line() const;
    // The bytes of all cells together, the separators not counted.
    std::size_t cellBytes() const {
        return line().size() - static_cast<std::size_t>(columnCount()) * kListSeparator.size();
    }
    // Calls visit(text) for every cell from column 0 on: the quick way through a whole row.
    template <class Visit> void forEachCell(Visit&& visit) const {
        const int columns = columnCount();
        const char* const cells = m_bytes.get() + headerSize(columns);
        std::uint32_t begin = 0;
        for (int column = 0; column < columns; ++column) {
            const std::uint32_t end = readWord(static_cast<std::size_t>(column) + 1);
            visit(std::string_view(cells + begin, end - begin));
            begin = end + static_cast<std::uint32_t>(kListSeparator.size());
        }
    }

    // Layout: column count (with plain() in its top bit), then the end offset of each cell (both
    // uint32, native order), then the bytes: each cell followed by the separator. Offsets count
    // from the first cell byte.
    static constexpr std::uint32_t kPlainBit = 0x80000000u;
    static constexpr std::uint32_t kColumnBits = 0x7FFFFFFFu;

  private:
    std::uint32_t readWord(std::size_t index) const {
        std::uint32_t word = 0;
        std::memcpy(&word, m_bytes.get() + index * sizeof word, sizeof word);
        return word;
    }
    static std::size_t headerSize(int columns) {
        return (static_cast<std::size_t>(columns) + 1) * sizeof(std::uint32_t);
    }

    std::unique_ptr<char[]> m_bytes; // null for a row without columns
};

} // namespace dropship
