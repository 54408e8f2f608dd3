/*
 * Copies each row's line once into a RowBatch, together with the end offset of every cell and the
 * row's plain flag; copyOfList appends that batch to a new list with the same column count.
 */
#include "app/list_copy.h"

#include <cstdint>
#include <vector>

namespace dropship {

RowBatch copyOfRows(const OrderList& list) {
    RowBatch rows(list.columnCount());
    rows.reserve(static_cast<std::size_t>(list.rowCount()));
    std::vector<std::uint32_t> cellEnds;
    list.forEachRow([&](const PackedRow& row) {
        const std::string_view line = row.line();
        cellEnds.clear();
        row.forEachCell([&](std::string_view cell) {
            // The end is measured from the line's start: a cell starting 3 bytes in with 2 bytes
            // ends at 5.
            cellEnds.push_back(static_cast<std::uint32_t>(cell.data() + cell.size() - line.data()));
        });
        rows.addLine(line, cellEnds, row.plain());
    });
    return rows;
}

std::unique_ptr<OrderList> copyOfList(const OrderList& list) {
    auto copy = std::make_unique<OrderList>(list.columnCount());
    copy->appendRows(copyOfRows(list));
    return copy;
}

} // namespace dropship
