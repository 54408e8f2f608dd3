#pragma once
// One order list as a background job sees it: reads go straight to the list, every write is one
// effect through the job's stop gate. A job has no other way to change a list, so "nothing changes
// after a stop" holds for every job by construction, not by each job remembering to use the gate.

#include "model/order_list.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dropship {

class JobGate;
class ListMerge;
struct RecordMerge;

class JobList {
  public:
    JobList(OrderList& list, JobGate& gate) : m_list(list), m_gate(gate) {}

    int rowCount() const { return m_list.rowCount(); }
    RowId rowId(int index) const { return m_list.rowId(index); }
    int rowIndex(RowId row) const { return m_list.rowIndex(row); }
    std::string cell(RowId row, int column) const { return m_list.cell(row, column); }
    std::string cell(int row, int column) const { return m_list.cell(row, column); }
    // Whole-list reads (forEachRow, findRow, snapshot) and observers.
    const OrderList& list() const { return m_list; }

    // Each write is one step of the list made through the gate; false, with nothing written, once
    // the job has been stopped. Network text can carry NUL bytes (a "\u0000" in a JSON answer);
    // they are removed, since a cell holding one would cut the saved list file at that point.
    bool setCell(RowId row, int column, std::string text);
    // Jobs address rows by id: an index would name another row once the user deleted one before it.
    bool setCell(int row, int column, std::string text) = delete;
    // All cells or none: a stop cannot leave half of a record written.
    bool setCells(RowId row, std::vector<std::pair<int, std::string>> cells);
    std::optional<OrderList::Appended> appendRow(std::span<const std::string_view> cells,
                                                 int ordinalColumn = -1);
    bool appendRows(std::vector<std::vector<std::string>> rows); // one step for all rows
    // A fetched record merged into the list by its order number (see ListMerge), as one step;
    // false, with nothing written, once the job has been stopped. A known row that took new cells
    // counts as filled.
    bool merge(ListMerge& merge, std::span<const std::string_view> record, RecordMerge& merged);

    // What this job's writes did so far, for the summary of its run: rows appended, and records
    // written by setCells (a single mark by setCell is not counted). The job's own thread only.
    int appendedRows() const { return m_appended; }
    int filledRows() const { return m_filled; }

  private:
    OrderList& m_list;
    JobGate& m_gate;
    int m_appended = 0;
    int m_filled = 0;
};

// The text without its NUL bytes.
std::string withoutNulBytes(std::string text);

} // namespace dropship
