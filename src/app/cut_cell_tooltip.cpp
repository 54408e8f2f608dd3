#include "app/cut_cell_tooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace dropship {

bool CutCellTooltip::textIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty())
        return false;
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The room the style gives the text: its rectangle less a margin on each side, as the
    // common style lays it out before it elides.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return item.fontMetrics.horizontalAdvance(item.text) > textRect.width() - 2 * margin;
}

bool CutCellTooltip::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!textIsCut(option, index)) {
        QToolTip::hideText();
        return true;
    }
    // Plain text whatever it holds: cells come from marketplace pages, and a tooltip would
    // render markup. "<qt>" lets a long title wrap.
    const QString text = index.data(Qt::DisplayRole).toString();
    QToolTip::showText(event->globalPos(), QStringLiteral("<qt>") + text.toHtmlEscaped(), view,
                       view->visualRect(index));
    return true;
}

} // namespace dropship
