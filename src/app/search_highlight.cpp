/*
 * Matches the search text as a case-insensitive substring of a cell's display text; empty search
 * text matches nothing.
 */
#include "app/search_highlight.h"

namespace dropship {

bool SearchHighlight::highlights(const QModelIndex& index) const {
    return !m_text.isEmpty() && index.data(Qt::DisplayRole).toString().contains(m_text, Qt::CaseInsensitive);
}

void SearchHighlight::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base fills option->text first, and the match below reads it.
    CutCellTooltip::initStyleOption(option, index);
    if (!m_text.isEmpty() && option->text.contains(m_text, Qt::CaseInsensitive))
        option->backgroundBrush = QColor(255, 226, 110);
}

} // namespace dropship
