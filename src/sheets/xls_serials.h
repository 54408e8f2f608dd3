#pragma once
// The numbers a legacy workbook (.xls) stores in the cells of its first worksheet, read from the
// BIFF records themselves. FreeXL hands a number in a date format over as text made after the
// format: a date-time shown as a date alone comes back without its time of day, one shown as a
// time alone without its date. The serial value still holds both, and it is read here.

#include <cstdint>
#include <filesystem>
#include <unordered_map>

namespace dropship {

// Key: row << 16 | column (0-based). Empty when the file is no compound file with a workbook
// stream or cannot be read: the caller then keeps what FreeXL gave.
using XlsSerials = std::unordered_map<std::uint32_t, double>;
XlsSerials readXlsFirstSheetNumbers(const std::filesystem::path& file);

inline std::uint32_t xlsCellKey(unsigned row, unsigned column) {
    return static_cast<std::uint32_t>(row) << 16 | (column & 0xFFFF);
}

} // namespace dropship
