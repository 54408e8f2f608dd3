#pragma once
// The order a list view shows its rows in once the user clicked a column header: a proxy over
// the table model, so sorting changes what the view shows and nothing else. The list itself (the
// order the jobs walk, the find command searches and the saved file holds) stays as it is.
//
// Cells are compared as the list holds them (GBK bytes, compareCells); a click sorts with the
// column's cells read once, not twice per comparison. While sorted, rows a job appends or writes
// take their place in the order as they come; a third click on the header shows the list's own
// order again.

#include <QSortFilterProxyModel>
#include <string>
#include <vector>

namespace dropship {

class OrderTableModel;

class OrderSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit OrderSortProxy(OrderTableModel* source, QObject* parent = nullptr);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    OrderTableModel* m_source;
    std::vector<std::string> m_keys; // the sorted column's cells by source row, during sort() only
};

} // namespace dropship
