/*
 * ListUndo records each change made through it to an OrderList as a Step, holding either the rows
 * taken out or the cell writes with their texts before and after, and keeps at most m_depth of
 * them. undo pops the newest Step and puts it back on the list it names. An edit that changes
 * nothing pushes no Step and returns false.
 */
#include "model/list_undo.h"

namespace dropship {

void ListUndo::push(Step step) {
    m_steps.push_back(std::move(step));
    // The oldest steps go first; with a depth of 0 nothing is kept.
    while (m_steps.size() > m_depth)
        m_steps.pop_front();
}

bool ListUndo::deleteRow(OrderList& list, RowId row, std::string label) {
    TakenRows taken = list.takeRow(row);
    if (taken.empty())
        return false;
    push({&list, std::move(label), std::move(taken), {}});
    return true;
}

bool ListUndo::deleteAll(OrderList& list, std::string label) {
    TakenRows taken = list.takeAll();
    if (taken.empty())
        return false;
    push({&list, std::move(label), std::move(taken), {}});
    return true;
}

bool ListUndo::setCells(OrderList& list, RowId row, const std::vector<std::pair<int, std::string>>& cells,
                        std::string label) {
    std::vector<CellWrite> writes;
    for (const auto& [column, text] : cells) {
        std::optional<std::string> before = list.exchangeCell(row, column, text);
        if (!before)
            return false; // the row is gone: nothing was written
        // A cell that already held the text is not recorded, so undo never writes it; if no cell
        // changed, no step is pushed.
        if (*before != text)
            writes.push_back({row, column, std::move(*before), text});
    }
    if (writes.empty())
        return false;
    push({&list, std::move(label), {}, std::move(writes)});
    return true;
}

bool ListUndo::setColumn(OrderList& list, int column, const std::string& text, std::string label) {
    std::vector<CellBefore> before = list.setColumn(column, text);
    // An empty result means no cell was recorded, so no step is pushed.
    if (before.empty())
        return false;
    std::vector<CellWrite> writes;
    writes.reserve(before.size());
    for (CellBefore& cell : before)
        writes.push_back({cell.row, column, std::move(cell.text), text});
    push({&list, std::move(label), {}, std::move(writes)});
    return true;
}

std::optional<ListUndo::Undone> ListUndo::undo() {
    if (m_steps.empty())
        return std::nullopt;
    Step step = std::move(m_steps.back());
    m_steps.pop_back();
    // undone.row starts as the first restored row's id; where that is 0, the row of the first cell
    // put back takes its place.
    Undone undone{step.list, step.rows.firstId(), std::move(step.label)};
    if (!step.rows.empty())
        step.list->restoreRows(std::move(step.rows));
    // Newest write first, so a cell written twice by one step ends with its oldest text.
    for (auto write = step.cells.rbegin(); write != step.cells.rend(); ++write) {
        // Only where the cell still holds the command's text: a job's later write stays.
        if (step.list->replaceCell(write->row, write->column, write->after, std::move(write->before)) &&
            undone.row == 0)
            undone.row = write->row;
    }
    return undone;
}

} // namespace dropship
