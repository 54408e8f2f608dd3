/*
 * Walks each row's cells through forEachRow and flags the row 1 when any cell holds the text; once
 * one cell matches, the later cells of that row are not searched.
 */
#include "listmodel/list_search.h"

#include "listmodel/line_order.h"

namespace dropship {

std::vector<char> rowsHolding(const OrderList& list, std::string_view gbkText) {
    std::vector<char> holds;
    holds.reserve(static_cast<std::size_t>(list.rowCount()));
    list.forEachRow([&](const PackedRow& row) {
        bool found = false;
        row.forEachCell([&](std::string_view cell) { found = found || cellHolds(cell, gbkText); });
        holds.push_back(found ? 1 : 0);
    });
    return holds;
}

} // namespace dropship
