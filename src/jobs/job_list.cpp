/*
 * Implements the gated writes of a job's list: each method strips NUL bytes from its texts outside
 * the gate, then makes the list change inside one m_gate.run call. That call's result says whether
 * the step was taken, and the appended and filled counters grow only when it was.
 */
#include "jobs/job_list.h"

#include "jobs/job_gate.h"
#include "jobs/list_merge.h"

#include <algorithm>

namespace dropship {

std::string withoutNulBytes(std::string text) {
    std::erase(text, '\0');
    return text;
}

// Counts nothing: only setCells and merge add to the filled counter.
bool JobList::setCell(RowId row, int column, std::string text) {
    text = withoutNulBytes(std::move(text));
    return m_gate.run([&] { m_list.setCell(row, column, std::move(text)); });
}

bool JobList::setCells(RowId row, std::vector<std::pair<int, std::string>> cells) {
    for (auto& [column, text] : cells)
        text = withoutNulBytes(std::move(text));
    const bool written = m_gate.run([&] {
        for (auto& [column, text] : cells)
            m_list.setCell(row, column, std::move(text));
    });
    // One record counts as one filled row, however many cells it wrote.
    m_filled += written ? 1 : 0;
    return written;
}

std::optional<OrderList::Appended> JobList::appendRow(std::span<const std::string_view> cells,
                                                      int ordinalColumn) {
    const bool hasNul = std::ranges::any_of(
        cells, [](std::string_view cell) { return cell.find('\0') != std::string_view::npos; });
    std::vector<std::string> cleaned;
    std::vector<std::string_view> views;
    if (hasNul) {
        // Reserving is needed, not just faster: views point into cleaned's strings, and a
        // reallocation would move short strings' bytes and leave earlier views dangling.
        cleaned.reserve(cells.size());
        views.reserve(cells.size());
        for (std::string_view cell : cells)
            views.push_back(cleaned.emplace_back(withoutNulBytes(std::string(cell))));
        cells = views;
    }
    std::optional<OrderList::Appended> appended;
    // When the gate refuses the step, appended stays empty, so both the caller and the counter see
    // no row.
    m_gate.run([&] { appended = m_list.appendRow(cells, ordinalColumn); });
    m_appended += appended ? 1 : 0;
    return appended;
}

bool JobList::appendRows(std::vector<std::vector<std::string>> rows) {
    for (auto& row : rows)
        for (auto& text : row)
            text = withoutNulBytes(std::move(text));
    // Taken before the rows are moved into the list.
    const int count = static_cast<int>(rows.size());
    const bool written = m_gate.run([&] { m_list.appendRows(std::move(rows)); });
    m_appended += written ? count : 0;
    return written;
}

bool JobList::merge(ListMerge& merge, std::span<const std::string_view> record, RecordMerge& merged) {
    const bool written = m_gate.run([&] { merged = merge.merge(m_list, record); });
    if (written) {
        m_appended += merged.result == RecordMerge::Result::Appended ? merged.rows : 0;
        m_filled += merged.result == RecordMerge::Result::Updated ? merged.rows : 0;
    }
    return written;
}

} // namespace dropship
