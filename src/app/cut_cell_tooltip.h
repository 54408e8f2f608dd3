#pragma once
// A list cell too narrow for its text shows it cut, ending in "…"; resting the pointer on it shows
// the whole text in a tooltip. Cells shown whole get none.

#include <QStyledItemDelegate>

namespace dropship {

class CutCellTooltip : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the view draws the cell's text cut, given the option the view paints it with.
    bool textIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace dropship
