/*
 * Sorts and filters an OrderTableModel's rows. A cache of the sorted column's cells, by source
 * row, is rebuilt by sort and on a reset, patched on inserts, removals and changes, and read by
 * lessThan; filterAcceptsRow asks the caller's test by row id.
 */
#include "listmodel/order_sort_proxy.h"

#include "listmodel/cell_order.h"
#include "listmodel/order_table_model.h"

namespace dropship {

OrderSortProxy::OrderSortProxy(OrderTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    // These are connected before setSourceModel, so they run ahead of the proxy's own handlers for
    // the same signals and lessThan reads keys that are already in step.
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { keepInserted(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { keepRemoved(first, last); });
    connect(source, &QAbstractItemModel::dataChanged, this, &OrderSortProxy::keepChanged);
    connect(source, &QAbstractItemModel::modelReset, this, &OrderSortProxy::readAllKeys);
    setSourceModel(source);
    setDynamicSortFilter(true);
}

void OrderSortProxy::sort(int column, Qt::SortOrder order) {
    // A column outside the model, including the -1 of a cleared sort, keeps no keys.
    m_keyColumn = column >= 0 && column < m_source->columnCount() ? column : -1;
    readAllKeys();
    QSortFilterProxyModel::sort(column, order);
}

void OrderSortProxy::setRowFilter(std::function<bool(RowId)> accepts) {
    m_accepts = std::move(accepts);
    invalidateRowsFilter();
}

bool OrderSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return !m_accepts || m_accepts(m_source->rowIdAt(sourceRow));
}

void OrderSortProxy::readAllKeys() {
    m_keys.clear();
    if (m_keyColumn < 0) {
        // shrink_to_fit gives back the memory of a column that is no longer sorted.
        m_keys.shrink_to_fit();
        return;
    }
    const int rows = m_source->rowCount();
    m_keys.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        m_keys.push_back(m_source->cellBytes(row, m_keyColumn));
}

void OrderSortProxy::keepInserted(int first, int last) {
    if (m_keyColumn < 0)
        return;
    // Rows can only go in at an index no greater than the key count; a first row past it means the
    // keys no longer match the rows.
    if (static_cast<std::size_t>(first) > m_keys.size()) { // out of step: read them all again
        readAllKeys();
        return;
    }
    std::vector<std::string> inserted;
    inserted.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row)
        inserted.push_back(m_source->cellBytes(row, m_keyColumn));
    m_keys.insert(m_keys.begin() + first, std::make_move_iterator(inserted.begin()),
                  std::make_move_iterator(inserted.end()));
}

void OrderSortProxy::keepRemoved(int first, int last) {
    if (m_keyColumn < 0)
        return;
    // A removal that reaches past the kept keys shows they are out of step, so they are read again
    // in full.
    if (static_cast<std::size_t>(last) >= m_keys.size()) {
        readAllKeys();
        return;
    }
    m_keys.erase(m_keys.begin() + first, m_keys.begin() + last + 1);
}

void OrderSortProxy::keepChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // Only a change whose columns span the sorted one touches the keys; with no sorted column, -1
    // lies left of every range.
    if (m_keyColumn < topLeft.column() || m_keyColumn > bottomRight.column())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        if (static_cast<std::size_t>(row) < m_keys.size())
            m_keys[static_cast<std::size_t>(row)] = m_source->cellBytes(row, m_keyColumn);
}

bool OrderSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto a = static_cast<std::size_t>(left.row());
    const auto b = static_cast<std::size_t>(right.row());
    // Cells of another column, or rows beyond the keys, fall back to reading both cells from the
    // source.
    if (left.column() == m_keyColumn && right.column() == m_keyColumn && a < m_keys.size() &&
        b < m_keys.size())
        return compareCells(m_keys[a], m_keys[b]) < 0;
    return compareCells(m_source->cellBytes(left.row(), left.column()),
                        m_source->cellBytes(right.row(), right.column())) < 0;
}

} // namespace dropship
