/*
 * Mirrors the order list as a vector of row ids, kept in list order. Changes reported by the
 * observer are queued under a mutex and replayed on the model's thread by one queued flushChanges,
 * which batches appends and cell changes into few signals. Cells are read from the list by id when
 * the view asks for them. m_idsAscending records whether ids still rise with position, which lets
 * viewRowOf and insertRestored use binary search.
 */
#include "listmodel/order_table_model.h"

#include "text/gbk.h"

#include <QMetaObject>
#include <algorithm>
#include <iterator>

namespace dropship {

OrderTableModel::OrderTableModel(std::shared_ptr<OrderList> list, QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), m_list(std::move(list)), m_captions(std::move(captions)) {
    const int rows = m_list->rowCount();
    m_ids.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        m_ids.push_back(m_list->rowId(row));
    m_idsAscending = std::is_sorted(m_ids.begin(), m_ids.end());
    m_list->setObserver([this](const ListChange& change) { enqueue(change); });
}

OrderTableModel::~OrderTableModel() {
    // Once this returns no observer call is running or will run.
    m_list->setObserver({});
}

void OrderTableModel::enqueue(const ListChange& change) {
    // The flag lets a single queued flush drain every change reported before it runs.
    std::lock_guard lock(m_pendingMutex);
    m_pending.push_back(change);
    if (!m_flushQueued) {
        m_flushQueued = true;
        // The queued call runs flushChanges on the model's thread, where the view may be told of
        // changes.
        QMetaObject::invokeMethod(this, &OrderTableModel::flushChanges, Qt::QueuedConnection);
    }
}

int OrderTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int OrderTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list->columnCount();
}

QVariant OrderTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const std::string cell = m_list->cell(m_ids[static_cast<std::size_t>(index.row())], index.column());
    if (cell.empty())
        return QString();
    return QString::fromStdString(isAscii(cell) ? cell : gbkToUtf8(cell));
}

QVariant OrderTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= m_captions.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_captions[section];
}

RowId OrderTableModel::rowIdAt(int viewRow) const {
    return viewRow >= 0 && viewRow < static_cast<int>(m_ids.size()) ? m_ids[static_cast<std::size_t>(viewRow)]
                                                                    : 0;
}

std::string OrderTableModel::cellBytes(int row, int column) const {
    const RowId id = rowIdAt(row);
    return id == 0 ? std::string() : m_list->cell(id, column);
}

int OrderTableModel::viewRowOf(RowId id) const {
    // With rising ids a binary search finds the row; otherwise a linear scan does.
    auto found = m_idsAscending ? std::lower_bound(m_ids.begin(), m_ids.end(), id)
                                : std::find(m_ids.begin(), m_ids.end(), id);
    if (found == m_ids.end() || *found != id)
        return -1;
    return static_cast<int>(found - m_ids.begin());
}

void OrderTableModel::insertAppended(RowId first, int count) {
    if (count <= 0)
        return;
    // An appended id that is not above the last shown one breaks the rising order, and until a
    // reset viewRowOf falls back to a scan.
    if (!m_ids.empty() && first <= m_ids.back())
        m_idsAscending = false;
    const int at = static_cast<int>(m_ids.size());
    beginInsertRows({}, at, at + count - 1);
    for (int i = 0; i < count; ++i)
        m_ids.push_back(first + static_cast<RowId>(i));
    endInsertRows();
}

void OrderTableModel::removeRow(const ListChange& change) {
    // The mirror is in step with the list as of this change, so the reported index is ours too;
    // the search is only a safeguard.
    int at = change.index;
    if (at < 0 || at >= static_cast<int>(m_ids.size()) || m_ids[static_cast<std::size_t>(at)] != change.row)
        at = viewRowOf(change.row);
    // A row that is not found is already gone from the mirror, and nothing is signalled.
    if (at < 0)
        return;
    beginRemoveRows({}, at, at);
    m_ids.erase(m_ids.begin() + at);
    endRemoveRows();
}

void OrderTableModel::insertRestored(const std::vector<RowId>& ids) {
    if (ids.empty())
        return;
    if (!m_idsAscending) { // no place to tell: show them at the end
        const int at = static_cast<int>(m_ids.size());
        beginInsertRows({}, at, at + static_cast<int>(ids.size()) - 1);
        m_ids.insert(m_ids.end(), ids.begin(), ids.end());
        endInsertRows();
        return;
    }
    // Runs of rows that go back between the same two shown rows: a few runs (single rows put
    // back) become insertions, many runs one reset.
    std::vector<std::pair<std::size_t, std::size_t>> runs; // (position in m_ids, first of ids)
    for (std::size_t n = 0; n < ids.size(); ++n) {
        // Each id's place among the shown rows, with ids taken as rising as std::merge below
        // requires. Shown 10, 20 and restored 11, 12, 25 give the runs (1, 0) and (2, 2).
        const auto at =
            static_cast<std::size_t>(std::lower_bound(m_ids.begin(), m_ids.end(), ids[n]) - m_ids.begin());
        if (runs.empty() || runs.back().first != at)
            runs.emplace_back(at, n);
    }
    constexpr std::size_t kMostInsertions = 16;
    // More than 16 runs would mean more than 16 insert signals, so the ids are merged in one pass
    // under a single reset instead.
    if (runs.size() > kMostInsertions) {
        beginResetModel();
        std::vector<RowId> merged;
        merged.reserve(m_ids.size() + ids.size());
        std::merge(m_ids.begin(), m_ids.end(), ids.begin(), ids.end(), std::back_inserter(merged));
        m_ids.swap(merged);
        endResetModel();
        return;
    }
    std::size_t shift = 0; // rows inserted before the current run
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::size_t first = runs[run].second;
        const std::size_t end = run + 1 < runs.size() ? runs[run + 1].second : ids.size();
        // Positions were found before any insert, so each run moves by the rows earlier runs put
        // in: in the example the run at 2 goes in at 4, giving 10, 11, 12, 20, 25.
        const int at = static_cast<int>(runs[run].first + shift);
        beginInsertRows({}, at, at + static_cast<int>(end - first) - 1);
        m_ids.insert(m_ids.begin() + at, ids.begin() + static_cast<std::ptrdiff_t>(first),
                     ids.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        shift += end - first;
    }
}

void OrderTableModel::reset() {
    beginResetModel();
    m_ids.clear();
    // An empty mirror counts as rising.
    m_idsAscending = true;
    endResetModel();
}

void OrderTableModel::flushChanges() {
    std::vector<ListChange> changes;
    {
        std::lock_guard lock(m_pendingMutex);
        // Swapping under the lock takes the whole queue and clears the flag, so a change reported
        // during the flush queues a fresh flush.
        changes.swap(m_pending);
        m_flushQueued = false;
    }
    if (changes.empty())
        return;

    // Appends that follow each other become one insertion; cell changes become one rectangle,
    // resolved by row id at the end, so rows appended and written in the same turn cost nothing.
    RowId appendFirst = 0;
    int appendCount = 0;
    // Starting at the largest id means no id counts as inserted until an append has been flushed.
    RowId firstInserted = ~RowId{0};
    auto insertPendingAppend = [&] {
        if (appendCount > 0)
            firstInserted = std::min(firstInserted, appendFirst);
        insertAppended(appendFirst, appendCount);
        appendCount = 0;
    };
    std::vector<RowId> changedRows;
    int firstColumn = columnCount();
    int lastColumn = -1;

    for (const ListChange& change : changes) {
        switch (change.kind) {
        case ListChange::Kind::Appended:
            // An append that does not continue the pending run (5..7 pending, then 9) flushes the
            // run first; an 8 would extend it to 5..8.
            if (appendCount > 0 && change.row != appendFirst + static_cast<RowId>(appendCount))
                insertPendingAppend();
            if (appendCount == 0)
                appendFirst = change.row;
            appendCount += change.count;
            break;
        case ListChange::Kind::Removed:
            // Pending appends go in before a removal, so the mirror matches the list at the index
            // the change reports.
            insertPendingAppend();
            removeRow(change);
            break;
        case ListChange::Kind::CellChanged:
            // A row repeated back to back is kept once; the rectangle spans every column changed
            // in this turn.
            if (changedRows.empty() || changedRows.back() != change.row)
                changedRows.push_back(change.row);
            firstColumn = std::min(firstColumn, change.column);
            lastColumn = std::max(lastColumn, change.column);
            break;
        case ListChange::Kind::Restored:
            insertPendingAppend();
            if (change.restored)
                insertRestored(*change.restored);
            break;
        case ListChange::Kind::Cleared:
            // A clear drops the pending appends and changes, whose rows are gone.
            appendCount = 0;
            changedRows.clear();
            reset();
            break;
        }
    }
    insertPendingAppend();

    int firstRow = -1;
    int lastRow = -1;
    for (RowId id : changedRows) {
        // While ids rise, rows appended in this turn have ids from firstInserted up and need no
        // dataChanged.
        if (id >= firstInserted && m_idsAscending)
            continue; // inserted in this turn: the view reads it fresh anyway
        const int row = viewRowOf(id);
        if (row < 0)
            continue;
        firstRow = firstRow < 0 ? row : std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
    }
    // One dataChanged covers everything from the lowest to the highest changed row and column,
    // including the rows in between.
    if (firstRow >= 0 && lastColumn >= 0)
        emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn), {Qt::DisplayRole});
}

} // namespace dropship
