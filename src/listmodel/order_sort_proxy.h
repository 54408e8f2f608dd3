#pragma once
// The order in which a list view shows its rows once the user clicked a column header: a proxy over
// the table model, so sorting changes what the view shows and nothing else. The list itself (the
// order the jobs walk, the find command searches and the saved file holds) stays as it is.
//
// Cells are compared as the list holds them (GBK bytes, compareCells). While a column is sorted
// its cells are kept here by source row, read once and then kept in step with the rows inserted,
// removed and changed: the proxy places every row a job appends or writes, and every row an undo
// brings back, with comparisons that read two kept texts, not two cells through the list's lock
// (100,000 rows put back at once take some 1.7 million comparisons). A third click on the header
// shows the list's own order again and lets the texts go. A filter of the caller's can narrow the
// rows shown (the sales list's state chips).

#include "model/order_list.h"

#include <QSortFilterProxyModel>
#include <functional>
#include <string>
#include <vector>

namespace dropship {

class OrderTableModel;

class OrderSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit OrderSortProxy(OrderTableModel* source, QObject* parent = nullptr);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Shows only the rows accepts takes (by row id); an empty one shows every row.
    void setRowFilter(std::function<bool(RowId)> accepts);

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    // Keeping the sorted column's texts in step; connected before the proxy's own handlers, so the
    // texts are current when the proxy compares.
    void keepInserted(int first, int last);
    void keepRemoved(int first, int last);
    void keepChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void readAllKeys();

    OrderTableModel* m_source;
    std::function<bool(RowId)> m_accepts;
    int m_keyColumn = -1;            // the sorted column, -1 while the list's own order shows
    std::vector<std::string> m_keys; // its cells by source row while m_keyColumn >= 0
};

} // namespace dropship
