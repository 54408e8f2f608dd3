/*
 * Gives Sheet accessors that take any index without throwing. text answers with a shared empty
 * string outside the rows, set grows the rows to reach a cell, and trim drops empty cells at the
 * ends of rows and empty rows at the end of the sheet, as the header describes.
 */
#include "sheets/sheet.h"

namespace dropship {

const std::string& Sheet::text(int row, int column) const {
    // The returned reference stays valid for the whole program, because it points to this static
    // string.
    static const std::string empty;
    if (row < 0 || row >= rowCount() || column < 0)
        return empty;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)].text
                                                           : empty;
}

void Sheet::set(int row, int column, SheetCell cell) {
    // A negative position is ignored, and the sheet stays unchanged.
    if (row < 0 || column < 0)
        return;
    if (static_cast<std::size_t>(row) >= rows.size())
        rows.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size())
        cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = std::move(cell);
}

void Sheet::trim() {
    for (auto& cells : rows)
        while (!cells.empty() && cells.back().text.empty())
            cells.pop_back();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
}

} // namespace dropship
