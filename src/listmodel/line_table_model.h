#pragma once
// A read-only table of GBK lines (the match preview's, a journal's) for a view: the lines are held
// once, shared with whoever computes which of them show and in which order, and the model only
// maps its rows onto them, so a new filter or sort order costs a reset, not a copy of the table.
// A click on a header asks for a sort (sortRequested) instead of sorting here: the owner computes
// the order where it does not hold up the window.

#include "listmodel/line_order.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>

namespace dropship {

class LineTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    LineTableModel(QStringList captions, QObject* parent = nullptr);

    // The lines, of which those in order show, in that order.
    void setLines(std::shared_ptr<const TextLines> lines, std::vector<int> order);
    void setOrder(std::vector<int> order);
    const std::shared_ptr<const TextLines>& lines() const { return m_lines; }
    // The lines shown, in the order shown (copies of their cells).
    TextLines shownLines() const;
    // Which of the lines show, in the order shown.
    const std::vector<int>& order() const { return m_order; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  signals:
    void sortRequested(int column, Qt::SortOrder order);

  private:
    QStringList m_captions;
    std::shared_ptr<const TextLines> m_lines;
    std::vector<int> m_order;
};

} // namespace dropship
