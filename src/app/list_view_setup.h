#pragma once
// What makes a report list readable: a header click sorts the view (a proxy; the list keeps its
// order), a cut cell shows its whole text as a tooltip, the columns can be resized and keep their
// widths between starts, and the NO column is wide enough for six digits.
//
// Once a view sorts, its rows are not the list's rows: commands go through the mapping below.

#include <QString>

class QSettings;
class QTableView;

namespace dropship {

class OrderTableModel;

// Puts the sorting proxy and the tooltip between the view and its model; the view starts in the
// list's own order. Call before anything connects to the view's selection model (this replaces it).
void makeListReadable(QTableView* view, OrderTableModel* model);

int sourceRowOf(const QTableView* view, int viewRow); // -1 for no row
int viewRowOf(const QTableView* view, int sourceRow); // -1 for no row
int selectedSourceRow(const QTableView* view);        // -1 when none is selected

// The width at which "100000" shows whole in the NO column, never less than the given width.
int numberColumnWidth(const QTableView* view, int atLeast);

// The widths saved under key, when settings hold one for every column; then every later resize
// is saved there. settings must outlive the view's header.
void keepColumnWidths(QTableView* view, QSettings* settings, const QString& key);

} // namespace dropship
