/*
 * Merges fetched records into an order list under one mutex. ListMerge::merge first brings the
 * record to the list's width without NUL bytes, then either appends it or looks its order up in
 * the refreshed OrderNumberIndex and lets update write each known row's new cells. mergeAndTell
 * wraps that call in the job's gate, adds the result to MergeCounts and hands out the log lines;
 * withFlag builds the flag column's text.
 */
#include "jobs/list_merge.h"

#include "jobs/job_list.h"
#include "text/gbk.h"

#include <algorithm>
#include <cassert>

namespace dropship {

void MergeCounts::add(const RecordMerge& merged) {
    switch (merged.result) {
    case RecordMerge::Result::Appended:
        ++appended;
        break;
    case RecordMerge::Result::Updated:
        ++updated;
        break;
    case RecordMerge::Result::Unchanged:
        ++unchanged;
        break;
    }
}

std::string MergeCounts::text() const {
    return "新增 " + std::to_string(appended) + " 行，更新 " + std::to_string(updated) + " 行，未变 " +
           std::to_string(unchanged) + " 行";
}

std::string withFlag(const std::string& gbkFlag, const std::string& gbkHeld) {
    static const std::string joint = utf8ToGbk("；");
    // A flag already at the front is not added again, so a row flagged by one merge keeps a single
    // flag after the next. Example with flag "F": held "" gives "F", held "note" gives "F；note",
    // and held "F；note" stays as it is.
    if (gbkHeld.starts_with(gbkFlag))
        return gbkHeld;
    return gbkHeld.empty() ? gbkFlag : gbkFlag + joint + gbkHeld;
}

bool mergeAndTell(JobList& list, ListMerge& merge, std::span<const std::string_view> record,
                  MergeCounts& counts, MergeLines lines, const std::function<void(std::string)>& log) {
    RecordMerge merged;
    if (!list.merge(merge, record, merged))
        return false;
    counts.add(merged);
    if (log) {
        for (std::string& line : lines(merged, record))
            log(std::move(line));
    }
    return true;
}

ListMerge::ListMerge(const OrderList& list, MergeRules rules)
    : m_rules(std::move(rules)), m_index(list, m_rules.keyColumns) {}

RecordMerge ListMerge::merge(OrderList& list, std::span<const std::string_view> record,
                             MergeOptions options) {
    // A record of another width is read as the list would store it: missing cells are empty.
    const auto columns = static_cast<std::size_t>(list.columnCount());
    std::vector<std::string> owned;
    std::vector<std::string_view> cells;
    const bool hasNul = std::ranges::any_of(
        record, [](std::string_view cell) { return cell.find('\0') != std::string_view::npos; });
    // Example: a list of 5 columns and a record of 3 cells gives the 3 cells without NULs plus 2
    // empty ones; a record of 7 cells loses its last 2.
    if (hasNul || record.size() != columns) {
        // Network text can carry NUL bytes, which a saved list would lose the rest of the row at.
        owned.reserve(columns);
        for (std::size_t column = 0; column < columns; ++column)
            owned.push_back(column < record.size() ? withoutNulBytes(std::string(record[column]))
                                                   : std::string());
        cells.assign(owned.begin(), owned.end());
        record = cells;
    }

    assert(&list == &m_index.list());
    std::lock_guard lock(m_mutex);
    if (!options.mayMerge)
        return append(list, record, options.numbered);
    m_index.refresh();
    const std::vector<RowId> known = m_index.rowsOf(record);
    if (known.empty()) {
        RecordMerge appended = append(list, record, options.numbered);
        // hashOf may give no hash for a record; such a row is appended but not indexed.
        if (const auto hash = m_index.hashOf(record))
            m_index.add(appended.row, *hash);
        return appended;
    }
    RecordMerge merged;
    merged.row = known.front();
    for (const RowId row : known) {
        if (update(list, row, record, merged))
            ++merged.rows;
    }
    // rows counts only the known rows that took something new, so one such row is enough for
    // Updated.
    merged.result = merged.rows > 0 ? RecordMerge::Result::Updated : RecordMerge::Result::Unchanged;
    return merged;
}

RecordMerge ListMerge::append(OrderList& list, std::span<const std::string_view> record, bool numbered) {
    RecordMerge merged;
    merged.row = list.appendRow(record, numbered ? m_rules.ordinalColumn : -1).id;
    merged.rows = 1;
    return merged;
}

bool ListMerge::update(OrderList& list, RowId row, std::span<const std::string_view> record,
                       RecordMerge& merged) {
    const int columns = list.columnCount();
    std::vector<std::string> before;
    before.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column)
        before.push_back(list.cell(row, column));
    // The row may have gone or changed its order since the index was read.
    if (list.rowIndex(row) < 0 || !m_index.sameOrder(before, record))
        return false;

    std::vector<int> changed;
    bool watchedChanged = false;
    for (int column = 0; column < columns; ++column) {
        const std::string_view text = record[static_cast<std::size_t>(column)];
        const std::string& held = before[static_cast<std::size_t>(column)];
        // The ordinal column is never rewritten, so a known row keeps the NO it got when appended.
        if (column == m_rules.ordinalColumn || text.empty() || text == held)
            continue;
        if (!held.empty() && m_rules.sameText && m_rules.sameText(column, held, text))
            continue;
        changed.push_back(column);
        if (!held.empty() &&
            std::ranges::find(m_rules.watchedColumns, column) != m_rules.watchedColumns.end())
            watchedChanged = true;
    }
    if (changed.empty())
        return false;
    // Judged on the cells read before any write, so the record's own texts cannot decide whether
    // the row is flagged.
    const bool flag =
        watchedChanged && m_rules.flagColumn >= 0 && m_rules.flagWhen && m_rules.flagWhen(before);
    for (const int column : changed)
        list.setCell(row, column, std::string(record[static_cast<std::size_t>(column)]));
    if (flag)
        list.setCell(row, m_rules.flagColumn, withFlag(m_rules.flagText, list.cell(row, m_rules.flagColumn)));
    // Only the first row that changed fills these, so with several rows of one order,
    // changedColumns and before describe that row alone.
    if (merged.changedColumns.empty()) {
        merged.changedColumns = changed;
        for (const int column : changed)
            merged.before.push_back(before[static_cast<std::size_t>(column)]);
    }
    merged.watchedChanged = merged.watchedChanged || watchedChanged;
    merged.flagged = merged.flagged || flag;
    return true;
}

} // namespace dropship
