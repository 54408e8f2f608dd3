/*
 * Keeps one list's rows in a vector ordered by a RowId that rises with each append, behind one
 * mutex that each method holds while it reads or changes the rows, so every call is one atomic
 * step. Index-based methods address a row by its present position, and id-based ones find it
 * through Impl::indexOf, so a row keeps its id while rows before it are deleted or put back. Every
 * change goes through Impl::notify, which counts it and calls the observer and then each watcher
 * with the lock still held. takeRow and takeAll move rows out whole, and restoreRows merges them
 * back by id, so ids keep rising with the index.
 */
#include "model/order_list.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dropship {

struct OrderList::Impl {
    using Row = StoredRow;

    // Mutable so that the const readers can lock it as well.
    mutable std::mutex mutex;
    // Ids increase with the index: rows are appended at the end, and put back (undo) where their
    // id sorts.
    std::vector<Row> rows;
    // Ids start at 1 so that 0, which rowId() gives for a missing row, never names one;
    // restoreRows gives back old ids without touching this, so an id is never handed out twice.
    RowId nextId = 1;
    // Counts notified changes, not rows: a write that leaves a cell as it was adds nothing.
    std::uint64_t changes = 0;
    Observer observer;
    // Each watcher with the handle addWatcher returned for it, in the order they were added, which
    // is the order notify calls them.
    std::vector<std::pair<int, Observer>> watchers;
    int nextWatcher = 1;

    bool validIndex(int row) const { return row >= 0 && static_cast<std::size_t>(row) < rows.size(); }

    int indexOf(RowId id) const {
        // Where no row was taken out between it and the first (or the last) row, a row sits as far
        // from that row as its id is: one look instead of a search, which costs a list of a million
        // rows twenty scattered reads for every cell a job reads by id.
        if (!rows.empty()) {
            const RowId first = rows.front().id;
            const RowId last = rows.back().id;
            // With ids 1, 2, 4..10 (id 3 taken), id 2 is at 2 - 1 = 1 and is found here; id 7 is
            // not at 6, which holds 8. The id >= first test keeps the unsigned subtraction from
            // wrapping.
            if (id >= first && id - first < rows.size() && rows[id - first].id == id)
                return static_cast<int>(id - first);
            // The same counted from the last row: 10 - 7 = 3 places before index 8 is index 5,
            // which holds 7. id <= last keeps last - id from wrapping.
            if (id <= last && last - id < rows.size() && rows[rows.size() - 1 - (last - id)].id == id)
                return static_cast<int>(rows.size() - 1 - (last - id));
        }
        // A binary search, valid because ids rise with the index; an id that is not present gives
        // -1.
        const auto found = std::lower_bound(rows.begin(), rows.end(), id,
                                            [](const Row& row, RowId wanted) { return row.id < wanted; });
        if (found == rows.end() || found->id != id)
            return -1;
        return static_cast<int>(found - rows.begin());
    }

    void notify(const ListChange& change) {
        // Counted even when nobody observes the list, so that changeCount() sees every change.
        ++changes;
        if (observer)
            observer(change);
        for (const auto& [handle, watcher] : watchers)
            watcher(change);
    }

    void append(std::vector<PackedRow> packed) {
        if (packed.empty())
            return;
        const RowId first = nextId;
        const int index = static_cast<int>(rows.size());
        // Room for a batch at once, but never an exact fit: geometric growth keeps one-row appends
        // amortised O(1).
        if (rows.capacity() - rows.size() < packed.size())
            rows.reserve(std::max(rows.size() + packed.size(), 2 * rows.capacity()));
        // There is room by now: 8 rows filling a capacity of 8 plus one new row asked for max(9,
        // 16) = 16, so push_back does not reallocate inside the loop.
        for (PackedRow& cells : packed)
            rows.push_back(Row{nextId++, std::move(cells)});
        // packed keeps its size after its elements were moved out, so count is the number of rows
        // appended, all reported as one change.
        notify({ListChange::Kind::Appended, first, index, static_cast<int>(packed.size())});
    }

    void write(int index, int column, std::string_view text) {
        PackedRow& cells = rows[static_cast<std::size_t>(index)].cells;
        // An out-of-range column or an unchanged text is no change: nothing is written, notified
        // or counted. Callers check the index.
        if (column < 0 || column >= cells.columnCount() || cells.cell(column) == text)
            return;
        cells.setCell(column, text);
        notify({ListChange::Kind::CellChanged, rows[static_cast<std::size_t>(index)].id, index, 0, column});
    }
};

OrderList::OrderList(int columnCount) : m_columnCount(columnCount), m_impl(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete.
OrderList::~OrderList() = default;

int OrderList::rowCount() const {
    std::lock_guard lock(m_impl->mutex);
    return static_cast<int>(m_impl->rows.size());
}

OrderList::Appended OrderList::appendRow() {
    std::lock_guard lock(m_impl->mutex);
    std::vector<PackedRow> one;
    // An empty span gives a row whose cells are all missing, so each is empty.
    one.emplace_back(std::span<const std::string_view>(), m_columnCount);
    // Read under the same lock as the append, so the returned index and id are those of the new
    // row.
    const int index = static_cast<int>(m_impl->rows.size());
    const RowId id = m_impl->nextId;
    m_impl->append(std::move(one));
    return {index, id};
}

OrderList::Appended OrderList::appendRow(std::span<const std::string_view> cells, int ordinalColumn) {
    std::lock_guard lock(m_impl->mutex);
    const int index = static_cast<int>(m_impl->rows.size());
    const RowId id = m_impl->nextId;
    std::vector<PackedRow> one;
    one.emplace_back(cells, m_columnCount);
    // Appended to a list of 41 rows, index is 41 and this cell receives "42".
    if (ordinalColumn >= 0 && ordinalColumn < m_columnCount)
        one.front().setCell(ordinalColumn, std::to_string(index + 1));
    m_impl->append(std::move(one));
    return {index, id};
}

void OrderList::appendRows(std::vector<std::vector<std::string>> rows) {
    // Packed before any lock is taken, so the list is held only for the append itself.
    RowBatch batch(m_columnCount);
    batch.reserve(rows.size());
    std::vector<std::string_view> views;
    for (const std::vector<std::string>& row : rows) {
        views.assign(row.begin(), row.end());
        batch.add(views);
    }
    appendRows(std::move(batch));
}

void OrderList::appendRows(RowBatch batch) {
    if (batch.m_columnCount != m_columnCount) {
        // Packed for another list: repack to this list's columns.
        RowBatch repacked(m_columnCount);
        repacked.reserve(batch.size());
        std::vector<std::string_view> views;
        for (const PackedRow& row : batch.m_rows) {
            views.clear();
            for (int column = 0; column < row.columnCount(); ++column)
                views.push_back(row.cell(column));
            repacked.add(views);
        }
        batch = std::move(repacked);
    }
    std::lock_guard lock(m_impl->mutex);
    m_impl->append(std::move(batch.m_rows));
}

std::string OrderList::cell(int row, int column) const {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->validIndex(row))
        return {};
    return std::string(m_impl->rows[static_cast<std::size_t>(row)].cells.cell(column));
}

void OrderList::setCell(int row, int column, std::string text) {
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->validIndex(row))
        m_impl->write(row, column, text);
}

void OrderList::removeRow(int row) {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->validIndex(row))
        return;
    const auto position = m_impl->rows.begin() + row;
    const RowId id = position->id;
    // The id is read before erase, so that Removed can report both the id and the index the row
    // had.
    m_impl->rows.erase(position);
    m_impl->notify({ListChange::Kind::Removed, id, row});
}

void OrderList::clear() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->rows.clear();
    // Reported even when the list was empty already, which still raises the change count.
    m_impl->notify({ListChange::Kind::Cleared});
}

TakenRows OrderList::takeRow(RowId row) {
    std::lock_guard lock(m_impl->mutex);
    TakenRows taken;
    const int index = m_impl->indexOf(row);
    if (index < 0)
        return taken;
    const auto position = m_impl->rows.begin() + index;
    taken.m_rows.push_back(std::move(*position));
    m_impl->rows.erase(position);
    m_impl->notify({ListChange::Kind::Removed, row, index});
    return taken;
}

TakenRows OrderList::takeAll() {
    std::lock_guard lock(m_impl->mutex);
    TakenRows taken;
    // The list keeps the empty vector that taken had; the rows' memory goes with them.
    taken.m_rows.swap(m_impl->rows); // the rows move out whole: no cell is copied
    m_impl->notify({ListChange::Kind::Cleared});
    return taken;
}

void OrderList::restoreRows(TakenRows taken) {
    std::vector<StoredRow>& back = taken.m_rows;
    std::lock_guard lock(m_impl->mutex);
    std::vector<StoredRow>& rows = m_impl->rows;
    auto ids = std::make_shared<std::vector<RowId>>();
    ids->reserve(back.size());
    const auto byId = [](const StoredRow& row, RowId id) { return row.id < id; };
    if (back.size() == 1) {
        // One row: a search and one insertion instead of a merge.
        const auto at = std::lower_bound(rows.begin(), rows.end(), back.front().id, byId);
        // The row is in the list already: nothing changes and nothing is reported.
        if (at != rows.end() && at->id == back.front().id)
            return;
        ids->push_back(back.front().id);
        rows.insert(at, std::move(back.front()));
    } else {
        // Both sequences ascend by id, so one pass merges them: the list 1, 2, 5, 9 with taken
        // rows 3 and 4 gives 1, 2, 3, 4, 5, 9, and row 9, appended since, stays behind them.
        std::vector<StoredRow> merged;
        merged.reserve(rows.size() + back.size());
        auto present = rows.begin();
        for (StoredRow& row : back) {
            while (present != rows.end() && present->id < row.id)
                merged.push_back(std::move(*present++));
            // A taken row whose id is present again is skipped, not put back twice.
            if (present != rows.end() && present->id == row.id)
                continue;
            ids->push_back(row.id);
            merged.push_back(std::move(row));
        }
        // Rows with ids above every taken row keep their order after them.
        std::move(present, rows.end(), std::back_inserter(merged));
        rows.swap(merged);
    }
    // Nothing was put back (no rows given, or all present): no change is reported or counted.
    if (ids->empty())
        return;
    ListChange change{ListChange::Kind::Restored};
    change.count = static_cast<int>(ids->size());
    change.restored = std::move(ids);
    m_impl->notify(change);
}

std::optional<std::string> OrderList::exchangeCell(RowId row, int column, std::string text) {
    std::lock_guard lock(m_impl->mutex);
    const int index = m_impl->indexOf(row);
    if (index < 0)
        return std::nullopt;
    // Copied before the write replaces it. Returned even when the write changed nothing, because
    // the text was already the same.
    std::string before(m_impl->rows[static_cast<std::size_t>(index)].cells.cell(column));
    m_impl->write(index, column, text);
    return before;
}

bool OrderList::replaceCell(RowId row, int column, std::string_view expected, std::string text) {
    std::lock_guard lock(m_impl->mutex);
    const int index = m_impl->indexOf(row);
    // A compare-and-set: a cell a job rewrote since keeps the job's text. It gives true also when
    // text equals expected, although nothing is then written.
    if (index < 0 || column < 0 || column >= m_columnCount ||
        m_impl->rows[static_cast<std::size_t>(index)].cells.cell(column) != expected)
        return false;
    m_impl->write(index, column, text);
    return true;
}

std::vector<CellBefore> OrderList::setColumn(int column, std::string_view text) {
    std::lock_guard lock(m_impl->mutex);
    std::vector<CellBefore> before;
    if (column < 0 || column >= m_columnCount)
        return before;
    // One lock for the whole pass, so no other write lands between two rows; each changed cell is
    // still reported as its own CellChanged. Rows holding "a", "x", "b" set to "x" give back the
    // first and third rows with "a" and "b", in ascending id order.
    for (std::size_t index = 0; index < m_impl->rows.size(); ++index) {
        const StoredRow& row = m_impl->rows[index];
        if (row.cells.cell(column) == text)
            continue;
        before.push_back({row.id, std::string(row.cells.cell(column))});
        m_impl->write(static_cast<int>(index), column, text);
    }
    return before;
}

std::uint64_t OrderList::changeCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->changes;
}

RowId OrderList::rowId(int row) const {
    std::lock_guard lock(m_impl->mutex);
    // 0 can name no row, because ids start at 1.
    return m_impl->validIndex(row) ? m_impl->rows[static_cast<std::size_t>(row)].id : 0;
}

int OrderList::rowIndex(RowId id) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->indexOf(id);
}

std::string OrderList::cell(RowId row, int column) const {
    std::lock_guard lock(m_impl->mutex);
    const int index = m_impl->indexOf(row);
    if (index < 0)
        return {};
    return std::string(m_impl->rows[static_cast<std::size_t>(index)].cells.cell(column));
}

void OrderList::setCell(RowId row, int column, std::string text) {
    std::lock_guard lock(m_impl->mutex);
    const int index = m_impl->indexOf(row);
    if (index >= 0) // a deleted row takes no more writes
        m_impl->write(index, column, text);
}

std::vector<std::string> OrderList::rowCells(int row) const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<std::string> cells;
    if (!m_impl->validIndex(row))
        return cells;
    const PackedRow& packed = m_impl->rows[static_cast<std::size_t>(row)].cells;
    cells.reserve(static_cast<std::size_t>(packed.columnCount()));
    for (int column = 0; column < packed.columnCount(); ++column)
        cells.emplace_back(packed.cell(column));
    return cells;
}

std::vector<std::vector<std::string>> OrderList::snapshot() const {
    std::vector<std::vector<std::string>> rows;
    // forEachRow holds the lock across all rows, so the copy is one consistent view; the lambda
    // touches only the copy, never the list.
    forEachRow([&rows](const PackedRow& packed) {
        std::vector<std::string>& cells = rows.emplace_back();
        cells.reserve(static_cast<std::size_t>(packed.columnCount()));
        for (int column = 0; column < packed.columnCount(); ++column)
            cells.emplace_back(packed.cell(column));
    });
    return rows;
}

void OrderList::forEachRow(const std::function<void(const PackedRow&)>& visit) const {
    std::lock_guard lock(m_impl->mutex);
    for (const Impl::Row& row : m_impl->rows)
        visit(row.cells);
}

void OrderList::forEachRowWithId(const std::function<void(RowId, const PackedRow&)>& visit) const {
    std::lock_guard lock(m_impl->mutex);
    for (const Impl::Row& row : m_impl->rows)
        visit(row.id, row.cells);
}

bool OrderList::visitRow(RowId row, const std::function<void(const PackedRow&)>& visit) const {
    std::lock_guard lock(m_impl->mutex);
    const int index = m_impl->indexOf(row);
    if (index < 0)
        return false;
    visit(m_impl->rows[static_cast<std::size_t>(index)].cells);
    return true;
}

int OrderList::findRow(int fromRow, int firstColumn, int lastColumn,
                       const std::function<bool(std::string_view)>& matches) const {
    std::lock_guard lock(m_impl->mutex);
    // Out-of-range columns are clamped: firstColumn -3 becomes 0, lastColumn 99 in a 14-column
    // list becomes 13. When lastColumn ends below firstColumn no cell is tested and the result is
    // -1.
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, m_columnCount - 1);
    const std::size_t rowCount = m_impl->rows.size();
    for (std::size_t row = static_cast<std::size_t>(std::max(fromRow, 0)); row < rowCount; ++row) {
        const PackedRow& cells = m_impl->rows[row].cells;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (matches(cells.cell(column)))
                return static_cast<int>(row);
        }
    }
    return -1;
}

void OrderList::setObserver(Observer observer) {
    std::lock_guard lock(m_impl->mutex);
    // Replaces the one observer; notify skips an empty function.
    m_impl->observer = std::move(observer);
}

// Const, because the watchers live in Impl, reached through m_impl; a list held as const can still
// be watched.
int OrderList::addWatcher(Observer watcher) const {
    std::lock_guard lock(m_impl->mutex);
    // Handles start at 1 and only rise, so a handle removes only the watcher it was given for.
    const int handle = m_impl->nextWatcher++;
    m_impl->watchers.emplace_back(handle, std::move(watcher));
    return handle;
}

void OrderList::removeWatcher(int handle) const {
    std::lock_guard lock(m_impl->mutex);
    // Takes the mutex notify runs under, so once this returns, the watcher is neither running nor
    // called again.
    std::erase_if(m_impl->watchers, [handle](const auto& entry) { return entry.first == handle; });
}

bool OrderList::hasObserver() const {
    std::lock_guard lock(m_impl->mutex);
    return static_cast<bool>(m_impl->observer);
}

} // namespace dropship
