#pragma once
// The cells of one list row packed into a single allocation: a list holds 100,000 rows of 13 or
// 14 cells, and one string per cell would make loading and saving such a list mostly a matter of
// allocating memory.
//
// The cells are kept the way the list file holds them, each followed by the separator "←→": a
// line of the file becomes a row with one copy, and a row that needs no mending goes back into the
// file with one copy.
//
// A load packs its rows side by side into blocks of a RowArena, a few hundred rows an allocation
// instead of one each: a row holds its block, and the block goes when the last row in it does (a
// row whose cell is written moves out into an allocation of its own).

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace dropship {

inline constexpr std::string_view kListSeparator = "\xA1\xFB\xA1\xFA"; // "←→" in GBK

struct RowBlock;

// Where the rows of one batch are packed. Used by one thread while it fills the rows; the rows may
// then go to other threads, and the blocks with them.
class RowArena {
  public:
    RowArena() = default;
    ~RowArena(); // lets go of the block being filled; its rows keep it
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    RowArena(RowArena&& other) noexcept;
    RowArena& operator=(RowArena&& other) noexcept;

  private:
    friend class PackedRow;
    // Room for size bytes of a new row, held by that row.
    char* take(std::size_t size, RowBlock*& block);

    RowBlock* m_block = nullptr; // the block being filled; the arena holds it too
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

class PackedRow {
  public:
    PackedRow() = default;
    ~PackedRow() { release(); }
    PackedRow(const PackedRow&) = delete;
    PackedRow& operator=(const PackedRow&) = delete;
    PackedRow(PackedRow&& other) noexcept
        : m_bytes(std::exchange(other.m_bytes, nullptr)), m_block(std::exchange(other.m_block, nullptr)) {}
    PackedRow& operator=(PackedRow&& other) noexcept {
        if (this != &other) {
            release();
            m_bytes = std::exchange(other.m_bytes, nullptr);
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    // Cells beyond columnCount are dropped; missing cells are empty.
    PackedRow(std::span<const std::string_view> cells, int columnCount);
    // A row from a line that holds every cell followed by the separator: cellEnds[k] is where cell
    // k ends in line (its separator follows), and line ends with the last separator. plain: no cell
    // holds CR, LF, NUL or "←" (the caller looked).
    PackedRow(std::string_view line, std::span<const std::uint32_t> cellEnds, bool plain);
    // The same, packed into the arena's block.
    PackedRow(std::string_view line, std::span<const std::uint32_t> cellEnds, bool plain, RowArena& arena);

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
        const char* const cells = m_bytes + headerSize(columns);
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
        std::memcpy(&word, m_bytes + index * sizeof word, sizeof word);
        return word;
    }
    void fill(char* bytes, std::string_view line, std::span<const std::uint32_t> cellEnds, bool plain);
    void own(std::unique_ptr<char[]> bytes); // the row's own allocation from now on
    void release();
    static std::size_t headerSize(int columns) {
        return (static_cast<std::size_t>(columns) + 1) * sizeof(std::uint32_t);
    }

    char* m_bytes = nullptr;     // null for a row without columns
    RowBlock* m_block = nullptr; // the arena block m_bytes lies in; null: m_bytes is new[]ed
};

} // namespace dropship
