#include "listmodel/order_sort_proxy.h"

#include "listmodel/cell_order.h"
#include "listmodel/order_table_model.h"

namespace dropship {

OrderSortProxy::OrderSortProxy(OrderTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    setDynamicSortFilter(true);
}

void OrderSortProxy::sort(int column, Qt::SortOrder order) {
    if (column >= 0 && column < m_source->columnCount()) {
        // 100,000 rows take some 1.7 million comparisons: each reads two keys from here instead
        // of two cells through the list's lock.
        const int rows = m_source->rowCount();
        m_keys.clear();
        m_keys.reserve(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row)
            m_keys.push_back(m_source->cellBytes(row, column));
    }
    QSortFilterProxyModel::sort(column, order);
    m_keys.clear();
    m_keys.shrink_to_fit();
}

bool OrderSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto a = static_cast<std::size_t>(left.row());
    const auto b = static_cast<std::size_t>(right.row());
    if (a < m_keys.size() && b < m_keys.size())
        return compareCells(m_keys[a], m_keys[b]) < 0;
    return compareCells(m_source->cellBytes(left.row(), left.column()),
                        m_source->cellBytes(right.row(), right.column())) < 0;
}

} // namespace dropship
