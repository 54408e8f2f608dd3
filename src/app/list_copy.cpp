#include "app/list_copy.h"

#include <vector>

namespace dropship {

std::unique_ptr<OrderList> copyOfList(const OrderList& list) {
    const int columns = list.columnCount();
    RowBatch rows(columns);
    rows.reserve(static_cast<std::size_t>(list.rowCount()));
    std::vector<std::string_view> cells(static_cast<std::size_t>(columns));
    list.forEachRow([&](const PackedRow& row) {
        for (int column = 0; column < columns; ++column)
            cells[static_cast<std::size_t>(column)] = row.cell(column);
        rows.add(cells);
    });
    auto copy = std::make_unique<OrderList>(columns);
    copy->appendRows(std::move(rows));
    return copy;
}

} // namespace dropship
