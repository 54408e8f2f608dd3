/*
 * Helpers for the report list views. makeListReadable puts an OrderSortProxy and a tooltip
 * delegate in front of the model. The mapping functions turn rows the view shows into model rows
 * and back, and treat the rows as the same when the view has no proxy. keepColumnWidths restores
 * column widths from QSettings and then saves them as comma-separated text on every resize.
 */
#include "app/list_view_setup.h"

#include "app/cut_cell_tooltip.h"
#include "listmodel/order_sort_proxy.h"
#include "listmodel/order_table_model.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace dropship {

namespace {

// Bounds for a saved width; any value outside them throws away the whole saved set.
constexpr int kNarrowest = 8;
constexpr int kWidest = 4000;

const QAbstractProxyModel* proxyOf(const QTableView* view) {
    return qobject_cast<const QAbstractProxyModel*>(view->model());
}

} // namespace

void makeListReadable(QTableView* view, OrderTableModel* model) {
    auto* proxy = new OrderSortProxy(model, view);
    view->setModel(proxy);
    if (!qobject_cast<CutCellTooltip*>(view->itemDelegate())) // a search box's highlight shows tooltips too
        view->setItemDelegate(new CutCellTooltip(view));
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(true);
    // Ascending, descending, then the list's own order again.
    header->setSortIndicatorClearable(true);
    // Column -1 means that no column is sorted, so the view starts in the model's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
}

// Gives -1 for a row outside the view. Column 0 is enough to map a whole row.
int sourceRowOf(const QTableView* view, int viewRow) {
    const QAbstractItemModel* shown = view->model();
    if (viewRow < 0 || viewRow >= shown->rowCount())
        return -1;
    const QAbstractProxyModel* proxy = proxyOf(view);
    return proxy ? proxy->mapToSource(shown->index(viewRow, 0)).row() : viewRow;
}

// With no proxy, the row is given back without a bounds check; with a proxy, a row outside the
// model gives -1.
int viewRowOf(const QTableView* view, int sourceRow) {
    const QAbstractProxyModel* proxy = proxyOf(view);
    if (!proxy)
        return sourceRow;
    const QAbstractItemModel* source = proxy->sourceModel();
    if (sourceRow < 0 || sourceRow >= source->rowCount())
        return -1;
    return proxy->mapFromSource(source->index(sourceRow, 0)).row();
}

// Takes the first of the selected rows as the selection model lists them, mapped to its model row.
int selectedSourceRow(const QTableView* view) {
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : sourceRowOf(view, rows.first().row());
}

// Six zeros measured in the view's font, plus the margin on both sides and 4 pixels; the result is
// never below atLeast.
int numberColumnWidth(const QTableView* view, int atLeast) {
    // The item text margins of the style on both sides, and a little air.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int digits = view->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 2 * margin + 4;
    return std::max(atLeast, digits);
}

void keepColumnWidths(QTableView* view, QSettings* settings, const QString& key) {
    QHeaderView* header = view->horizontalHeader();
    // "120,80,300" gives three widths. They are applied only when the count equals the header's
    // column count and every entry is a number within the bounds. A bad entry ends the loop early,
    // leaving too few widths, so none of them is applied.
    const QStringList saved = settings->value(key).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (saved.size() == header->count()) {
        std::vector<int> widths;
        for (const QString& text : saved) {
            bool number = false;
            const int width = text.trimmed().toInt(&number);
            if (!number || width < kNarrowest || width > kWidest)
                break;
            widths.push_back(width);
        }
        if (static_cast<int>(widths.size()) == header->count())
            for (int column = 0; column < header->count(); ++column)
                header->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    }
    // Connected after the restore, so the restore itself saves nothing. Each resize writes all the
    // widths again. With settings as the context, the connection ends when settings is destroyed.
    QObject::connect(header, &QHeaderView::sectionResized, settings, [header, settings, key] {
        QStringList widths;
        for (int column = 0; column < header->count(); ++column)
            widths << QString::number(header->sectionSize(column));
        settings->setValue(key, widths.join(QLatin1Char(',')));
    });
}

} // namespace dropship
