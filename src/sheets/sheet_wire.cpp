/*
 * Turns a SheetRead into a flat byte string and back. The layout is a length-prefixed error text,
 * then one record per non-empty cell: row, column, one kind byte and length-prefixed text. Every
 * number is four bytes little-endian. decodeSheetRead reads records until the bytes run out and
 * rejects the whole answer at the first one that does not fit.
 */
#include "sheets/sheet_wire.h"

#include <cstdint>

namespace dropship {

namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool get32(std::string_view& in, std::uint32_t& value) {
    if (in.size() < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[static_cast<std::size_t>(i)]))
                 << (8 * i);
    in.remove_prefix(4);
    return true;
}

bool getText(std::string_view& in, std::string& text) {
    std::uint32_t size = 0;
    // The length is checked against what remains, so a truncated text fails instead of reading
    // past the end.
    if (!get32(in, size) || in.size() < size)
        return false;
    text.assign(in.substr(0, size));
    in.remove_prefix(size);
    return true;
}

} // namespace

std::string encodeSheetRead(const SheetRead& read) {
    std::string out;
    put32(out, static_cast<std::uint32_t>(read.error.size()));
    out += read.error;
    // Empty cells are skipped. The decoder places each cell at its own row and column, so the gaps
    // come back as they were.
    for (std::size_t row = 0; row < read.sheet.rows.size(); ++row) {
        const auto& cells = read.sheet.rows[row];
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (cells[column].text.empty())
                continue;
            put32(out, static_cast<std::uint32_t>(row));
            put32(out, static_cast<std::uint32_t>(column));
            out.push_back(static_cast<char>(cells[column].kind));
            put32(out, static_cast<std::uint32_t>(cells[column].text.size()));
            out += cells[column].text;
        }
    }
    return out;
}

std::optional<SheetRead> decodeSheetRead(std::string_view bytes) {
    SheetRead read;
    if (!getText(bytes, read.error))
        return std::nullopt;
    constexpr std::uint32_t kMaxRows = 65536, kMaxColumns = 256; // what BIFF can address
    while (!bytes.empty()) {
        std::uint32_t row = 0, column = 0;
        SheetCell cell;
        // The emptiness check comes before the kind byte is read. Row 65536 or column 256 and
        // above are refused.
        if (!get32(bytes, row) || !get32(bytes, column) || bytes.empty() || row >= kMaxRows ||
            column >= kMaxColumns)
            return std::nullopt;
        const auto kind = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        // Kind bytes numbered above RoundedNumber are refused before being cast to CellKind.
        if (kind > static_cast<unsigned char>(CellKind::RoundedNumber) || !getText(bytes, cell.text))
            return std::nullopt;
        cell.kind = static_cast<CellKind>(kind);
        read.sheet.set(static_cast<int>(row), static_cast<int>(column), std::move(cell));
    }
    // Trimmed the same way readFirstSheet trims a reader's sheet.
    read.sheet.trim();
    return read;
}

} // namespace dropship
