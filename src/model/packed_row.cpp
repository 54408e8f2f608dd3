#include "model/packed_row.h"

#include "text/gbk.h"

#include <algorithm>
#include <new>
#include <vector>

namespace dropship {

// A block's header; the rows' bytes follow it.
struct RowBlock {
    // The rows in the block, and the arena while it fills the block. Only the filling thread adds
    // to it, before any row of the block reaches another thread; a row may let go on any thread.
    std::atomic<std::size_t> holders{1};
};

namespace {

// Below the size from which malloc maps memory of its own: the blocks come from the heap that the
// rows freed before them went back to, not from fresh pages that fault in one at a time.
constexpr std::size_t kBlockSize = 64 * 1024 - 64;

void letGo(RowBlock* block) {
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~RowBlock();
        ::operator delete(block);
    }
}

// Copies size bytes, Piece <= size <= 2 * Piece, as two Piece-sized moves that may overlap.
template <class Piece> inline void copyAsTwoPieces(char* to, const char* from, std::size_t size) {
    Piece head;
    Piece tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Copies a cell. Most cells are a few to a few dozen bytes, where a call to memcpy costs more than
// the copy itself.
inline void copyCell(char* to, const char* from, std::size_t size) {
    struct Sixteen {
        std::uint64_t words[2];
    };
    if (size > 32)
        std::memcpy(to, from, size);
    else if (size >= 16)
        copyAsTwoPieces<Sixteen>(to, from, size);
    else if (size >= 8)
        copyAsTwoPieces<std::uint64_t>(to, from, size);
    else if (size >= 4)
        copyAsTwoPieces<std::uint32_t>(to, from, size);
    else
        for (std::size_t n = 0; n < size; ++n)
            to[n] = from[n];
}

// Whether a cell can be written into a list file as it is (PackedRow::plain()).
bool isPlainCell(std::string_view cell) {
    for (std::size_t pos = 0; pos < cell.size(); ++pos) {
        const char byte = cell[pos];
        if (byte == '\r' || byte == '\n' || byte == '\0' ||
            (byte == kListSeparator[0] && pos + 1 < cell.size() && cell[pos + 1] == kListSeparator[1]))
            return false;
    }
    return cell.empty() || !inGbkLeadRange(cell.back()) || !onCharacterBoundary(cell, 0, cell.size() - 1);
}

// Lays out a row: header and bytes, the cells taken from the given pieces.
std::unique_ptr<char[]> pack(std::span<const std::string_view> cells, std::size_t columns) {
    std::size_t total = columns * kListSeparator.size();
    for (const std::string_view cell : cells)
        total += cell.size();
    const std::size_t header = (columns + 1) * sizeof(std::uint32_t);
    auto bytes = std::make_unique_for_overwrite<char[]>(header + total);
    bool plain = true;
    for (const std::string_view cell : cells)
        plain = plain && isPlainCell(cell);
    const std::uint32_t count = static_cast<std::uint32_t>(columns) | (plain ? PackedRow::kPlainBit : 0);
    std::memcpy(bytes.get(), &count, sizeof count);
    std::uint32_t end = 0;
    char* cellOut = bytes.get() + header;
    for (std::size_t column = 0; column < columns; ++column) {
        if (column < cells.size()) {
            const std::string_view cell = cells[column];
            copyCell(cellOut, cell.data(), cell.size()); // an empty view may have no data at all
            cellOut += cell.size();
            end += static_cast<std::uint32_t>(cell.size());
        }
        std::memcpy(bytes.get() + (column + 1) * sizeof end, &end, sizeof end);
        std::memcpy(cellOut, kListSeparator.data(), kListSeparator.size());
        cellOut += kListSeparator.size();
        end += static_cast<std::uint32_t>(kListSeparator.size());
    }
    return bytes;
}

} // namespace

PackedRow::PackedRow(std::span<const std::string_view> cells, int columnCount) {
    if (columnCount <= 0)
        return;
    const auto columns = static_cast<std::size_t>(columnCount);
    m_bytes = pack(cells.size() > columns ? cells.first(columns) : cells, columns).release();
}

RowArena::~RowArena() {
    if (m_block != nullptr)
        letGo(m_block);
}

RowArena::RowArena(RowArena&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)), m_used(std::exchange(other.m_used, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

RowArena& RowArena::operator=(RowArena&& other) noexcept {
    if (this != &other) {
        if (m_block != nullptr)
            letGo(m_block);
        m_block = std::exchange(other.m_block, nullptr);
        m_used = std::exchange(other.m_used, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

char* RowArena::take(std::size_t size, RowBlock*& block) {
    if (m_block == nullptr || m_capacity - m_used < size) {
        if (m_block != nullptr)
            letGo(m_block);
        m_capacity = std::max(kBlockSize, size);
        m_block = new (::operator new(sizeof(RowBlock) + m_capacity)) RowBlock;
        m_used = 0;
    }
    // No other thread can hold this block yet: a plain increment, not a locked one.
    m_block->holders.store(m_block->holders.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    block = m_block;
    char* const room = reinterpret_cast<char*>(m_block + 1) + m_used;
    m_used += size;
    return room;
}

void PackedRow::release() {
    if (m_block != nullptr)
        letGo(m_block);
    else
        delete[] m_bytes;
    m_bytes = nullptr;
    m_block = nullptr;
}

void PackedRow::own(std::unique_ptr<char[]> bytes) {
    release();
    m_bytes = bytes.release();
}

void PackedRow::fill(char* bytes, std::string_view line, std::span<const std::uint32_t> cellEnds,
                     bool plain) {
    const std::size_t header = headerSize(static_cast<int>(cellEnds.size()));
    const std::uint32_t count = static_cast<std::uint32_t>(cellEnds.size()) | (plain ? kPlainBit : 0);
    std::memcpy(bytes, &count, sizeof count);
    std::memcpy(bytes + sizeof count, cellEnds.data(), cellEnds.size_bytes());
    std::memcpy(bytes + header, line.data(), line.size());
}

PackedRow::PackedRow(std::string_view line, std::span<const std::uint32_t> cellEnds, bool plain) {
    if (cellEnds.empty())
        return;
    auto bytes =
        std::make_unique_for_overwrite<char[]>(headerSize(static_cast<int>(cellEnds.size())) + line.size());
    fill(bytes.get(), line, cellEnds, plain);
    m_bytes = bytes.release();
}

PackedRow::PackedRow(std::string_view line, std::span<const std::uint32_t> cellEnds, bool plain,
                     RowArena& arena) {
    if (cellEnds.empty())
        return;
    char* const bytes = arena.take(headerSize(static_cast<int>(cellEnds.size())) + line.size(), m_block);
    fill(bytes, line, cellEnds, plain);
    m_bytes = bytes;
}

std::string_view PackedRow::cell(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    const auto index = static_cast<std::size_t>(column);
    const std::uint32_t begin =
        index == 0 ? 0 : readWord(index) + static_cast<std::uint32_t>(kListSeparator.size());
    const std::uint32_t end = readWord(index + 1);
    return {m_bytes + headerSize(columnCount()) + begin, end - begin};
}

std::string_view PackedRow::line() const {
    const int columns = columnCount();
    if (columns == 0)
        return {};
    return {m_bytes + headerSize(columns),
            readWord(static_cast<std::size_t>(columns)) + kListSeparator.size()};
}

void PackedRow::setCell(int column, std::string_view text) {
    const int columns = columnCount();
    if (column < 0 || column >= columns || cell(column) == text)
        return;
    // Rebuild the row: it is a few hundred bytes, and writes are rare next to reads.
    std::vector<std::string_view> views;
    views.reserve(static_cast<std::size_t>(columns));
    for (int n = 0; n < columns; ++n)
        views.push_back(n == column ? text : cell(n));
    own(pack(views, static_cast<std::size_t>(columns)));
}

} // namespace dropship
